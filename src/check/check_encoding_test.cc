/*
 * Pins down how bytes are classified as Big5, and where a cut line is shortened, on literal byte
 * strings without a file or a converter. The findings built from these results are not exercised
 * here.
 */
#include "check/check_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace orglist {
namespace {

TEST(CheckEncodingTest, FindsTheFirstIssueOfALine) {
  // Each row gives the one issue expected, although some hold several: A3 C0 and A3 FE are both
  // unmapped, and the first, at 2, is reported. The `S` after EF BB BF also matters: away from the
  // file's start it is the trail byte of BF, which makes the row valid Big5.
  const struct {
    std::string bytes;
    bool at_file_start;
    EncodingIssue::Kind kind;
    std::size_t at;
  } cases[] = {
      {"plain ASCII", true, EncodingIssue::kNone, 0},
      {"\xA4\xA4\xA4\xE5 \xF9\xFE", false, EncodingIssue::kNone, 0},
      {"\xA3\xE1", false, EncodingIssue::kNone, 0},  // the euro sign
      {"\xEF\xBB\xBFS", true, EncodingIssue::kByteOrderMark, 0},
      {"\xEF\xBB\xBFS", false, EncodingIssue::kNone, 0},  // elsewhere, two Big5 characters
      {"ab\xE5\x9C\x8B", false, EncodingIssue::kUtf8, 0},
      {"ab\xE5\x9C", false, EncodingIssue::kUtf8, 0},  // cut inside its last character
      {"ab\x80\xA4\xA4", false, EncodingIssue::kNotBig5, 2},
      {"\xA4\xA4 \xA4", false, EncodingIssue::kNotBig5, 3},
      {"\xA4\xA4\xFF", false, EncodingIssue::kNotBig5, 2},
      {"a\xA3\xFE", false, EncodingIssue::kUnmappedPair, 1},
      {"\xA4\xA4\xA3\xC0\xA3\xFE", false, EncodingIssue::kUnmappedPair, 2},
      {"\x81\x40\xA0\xFE\xFA\x40\xFE\xFE", false, EncodingIssue::kNone, 0},  // user-defined
      {"\xFA\x40 \x80", false, EncodingIssue::kNotBig5, 3},                  // the error wins
  };
  for (const auto& c : cases) {
    // Names the failing row, as all rows share the same two expectations.
    SCOPED_TRACE(c.bytes);
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
    const EncodingIssue issue = find_encoding_issue(bytes, c.bytes.size(), c.at_file_start);
    EXPECT_EQ(issue.kind, c.kind);
    EXPECT_EQ(issue.at, c.at);
  }
}

TEST(CheckEncodingTest, ACutLineLosesAHalfCharacterAtItsEnd) {
  const auto* bytes = reinterpret_cast<const unsigned char*>("a\xA4\xA4\xA4");
  // The bytes read as `a`, A4 A4, then a lone A4: cut, the last waits for its second byte and 3
  // remain; not cut, it counts as it stands.
  EXPECT_EQ(whole_characters(bytes, 4, true), 3u);
  EXPECT_EQ(whole_characters(bytes, 4, false), 4u);
  // Ends on a whole pair, so `cut` takes nothing away, even though the last byte has the value of
  // a lead byte.
  EXPECT_EQ(whole_characters(bytes, 3, true), 3u);
}

}  // namespace
}  // namespace orglist
