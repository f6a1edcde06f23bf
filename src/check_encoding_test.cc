/*
 * Checks the encoding rules in two ways: the table of assigned pairs against the system's iconv,
 * pair by pair, and the issue finder against a table of short lines with the kind and offset
 * expected. A last test covers lines cut inside a character.
 */
#include "check_encoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "cp950.h"

namespace orglist {
namespace {

// Whether the system's conversion from code page 950, the one a terminal's
// output goes through, maps the pair.
bool system_maps(iconv_t from_cp950, unsigned char lead, unsigned char trail) {
  char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  char out[16];
  char* in_at = in;
  char* out_at = out;
  std::size_t in_left = sizeof in;
  std::size_t out_left = sizeof out;
  // Puts the descriptor back in its initial state, so that a pair that failed before cannot affect
  // this one.
  iconv(from_cp950, nullptr, nullptr, nullptr, nullptr);
  // Both conditions count: iconv returns -1 for a pair it cannot convert, and the input must be
  // used up, so that a lead byte converted alone does not pass for the pair.
  return iconv(from_cp950, &in_at, &in_left, &out_at, &out_left) != static_cast<std::size_t>(-1) &&
         in_left == 0;
}

TEST(CheckEncodingTest, AssignedPairsAreThoseTheTerminalConversionMaps) {
  iconv_t from_cp950 = iconv_open("UTF-8", "CP950");
  // iconv_open reports failure as -1 cast to the handle type, not as null. Without the converter
  // there is nothing to compare with, so the test is skipped, not failed.
  if (from_cp950 == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP950 conversion here";
  int assigned = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail > 0x7E && trail < 0xA1) continue;  // not of Big5 shape
      SCOPED_TRACE(std::to_string(lead) + " " + std::to_string(trail));
      const bool ours = cp950::maps(lead, trail);
      EXPECT_EQ(ours, system_maps(from_cp950, lead, trail));
      assigned += ours;
    }
  }
  iconv_close(from_cp950);
  // Agreement alone would also hold if both sides mapped nothing; this floor rules that out.
  EXPECT_GT(assigned, 13000);
}

TEST(CheckEncodingTest, FindsTheFirstIssueOfALine) {
  // `at` is a byte offset from 0. The UTF-8 cases expect 0 although their first high byte is at 2,
  // as that verdict is on the line as a whole.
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
      {"\xA4\xA4\x81\x40\xFE\xFE", false, EncodingIssue::kUnmappedPair, 2},
      {"\xFA\x40 \x80", false, EncodingIssue::kNotBig5, 3},  // the error wins
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
    const EncodingIssue issue = find_encoding_issue(bytes, c.bytes.size(), c.at_file_start);
    EXPECT_EQ(issue.kind, c.kind);
    EXPECT_EQ(issue.at, c.at);
  }
}

TEST(CheckEncodingTest, ACutLineLosesAHalfCharacterAtItsEnd) {
  const auto* bytes = reinterpret_cast<const unsigned char*>("a\xA4\xA4\xA4");
  // The bytes are one ASCII letter, a full pair and a lone lead byte. Cut, the line keeps 3 bytes;
  // uncut, the lone byte stays as a real error to find; and a cut right after a full pair loses
  // nothing.
  EXPECT_EQ(whole_characters(bytes, 4, true), 3u);
  EXPECT_EQ(whole_characters(bytes, 4, false), 4u);
  EXPECT_EQ(whole_characters(bytes, 3, true), 3u);
}

}  // namespace
}  // namespace orglist
