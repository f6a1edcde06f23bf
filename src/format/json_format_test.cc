/*
 * Tests the JSON writer both as a whole and one string at a time. Whole documents go from bytes in
 * memory through the reader and writer to a recording sink, and are compared byte for byte, layout
 * included. Single strings are encoded twice, by NameUtf8 and by a character by character encoder
 * that serves as the reference, so a change to the escapes must be made in both. The last test has
 * the sink fail and checks that the walk stops early.
 */
#include "format/json_format.h"

#include <gtest/gtest.h>

#include <string>

#include "encoding/big5_character.h"
#include "format/name_utf8.h"
#include "testing/test_support.h"

namespace orglist {
namespace {

using testing::MemorySource;
using testing::RecordingSink;

std::string json_of(const std::string& file) {
  MemorySource source(file);
  OrganisationReader reader(&source);
  RecordingSink sink;
  FormatOutput out(sink);
  write_json(reader, out);
  // FormatOutput holds up to 8192 bytes back, so without this flush a short document would never
  // reach the sink.
  out.flush();
  return sink.all();
}

TEST(JsonFormatTest, WritesTheWalkAsOneObject) {
  const struct {
    const char* what;
    // Names and counts as the reader takes them: "S\n2\nC1\n2\nD1\nD2\n" is school S with 2
    // colleges, the first being C1 with departments D1 and D2.
    std::string file;
    std::string json;
  } cases[] = {
      {"two colleges, the second without departments", "S\n2\nC1\n2\nD1\nD2\nC2\n0\n",
       "{\n  \"school\": \"S\",\n  \"colleges\": [\n    {\n      \"name\": \"C1\",\n"
       "      \"departments\": [\n        \"D1\",\n        \"D2\"\n      ]\n    },\n"
       "    {\n      \"name\": \"C2\",\n      \"departments\": []\n    }\n  ]\n}\n"},
      {"an empty file", "", "{\n  \"school\": \"\",\n  \"colleges\": []\n}\n"},
      {"no colleges", "S\n0\nnot read\n", "{\n  \"school\": \"S\",\n  \"colleges\": []\n}\n"},
      // The walk's empty names, as the listing shows them.
      {"a short file", "S\n2\nC1\n",
       "{\n  \"school\": \"S\",\n  \"colleges\": [\n    {\n      \"name\": \"C1\",\n"
       "      \"departments\": []\n    },\n    {\n      \"name\": \"\",\n"
       "      \"departments\": []\n    }\n  ]\n}\n"},
      {"quotes, backslashes and control characters", "a\"b\\c\td\x1B[0m\x7F\x80\x01\r\r\n0\n",
       "{\n  \"school\": \"a\\\"b\\\\c\\td\\u001B[0m\\u007F\\u0080\\u0001\\r\",\n"
       "  \"colleges\": []\n}\n"},
      // 國立, a user-defined character (U+E000), a pair that is not mapped,
      // a byte that is not Big5, and 許, whose second byte is a backslash.
      {"Big5 as UTF-8", "\xB0\xEA\xA5\xDF\xFA\x40\xA3\xC0\xFF\xB3\x5C\n0\n",
       "{\n  \"school\": \"國立\uE000\uFFFD\uFFFD許\",\n  \"colleges\": []\n}\n"},
      // Cut at 49 bytes, its last byte the first of a pair: one U+FFFD, and
      // every later name empty.
      {"a name cut in a character", "S\n2\n" + std::string(48, 'x') + "\xB0\xEA\n1\nD\n",
       "{\n  \"school\": \"S\",\n  \"colleges\": [\n    {\n      \"name\": \"" +
           std::string(48, 'x') +
           "\uFFFD\",\n      \"departments\": []\n    },\n    {\n      \"name\": \"\",\n"
           "      \"departments\": []\n    }\n  ]\n}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(json_of(c.file), c.json);
  }
}

TEST(JsonFormatTest, AStringIsTheSameByTableAsCharacterByCharacter) {
  // The NUL is appended on its own because a string built from a literal ends at its first NUL.
  static const std::string kBytes =
      std::string("aZ0\"\\/\t\r\x1B\x7F\x80\xA4\xB3\x5C\xFA\x40\xFF\xF9\xFE\xC6\xA1\x81") + '\0';
  const NameUtf8 utf8;
  char fast[kJsonStringRoom];
  char slow[kJsonStringRoom];
  std::uint32_t state = 7;
  // A fixed seed gives the same names on every run. The low 8 bits are dropped because in a
  // generator modulo a power of two they repeat after few steps.
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string name;
    const std::size_t size = next() % (kMaxNameBytes + 1);
    while (name.size() < size) name += kBytes[next() % kBytes.size()];
    NameSeen seen = NameSeen::kNotPlain;
    const auto written = static_cast<std::size_t>(utf8.write_json_string(name, fast, seen) - fast);
    ASSERT_EQ(std::string(fast, written), std::string(slow, json_string_by_character(name, slow)))
        << ::testing::PrintToString(name);
    // A quiet name is plain too, so kQuiet and kPlain both pass here.
    ASSERT_EQ(seen != NameSeen::kNotPlain,
              is_plain_big5(reinterpret_cast<const unsigned char*>(name.data()), name.size()))
        << ::testing::PrintToString(name);
  }
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    for (unsigned trail = 0; trail <= 0xFF; ++trail) {
      // Each pair is tried as the whole name and again between ASCII letters, where it starts at
      // an odd offset.
      for (const std::string& name :
           {std::string{char(lead), char(trail)}, std::string{'a', char(lead), char(trail), 'b'}}) {
        // This overload, which reports no NameSeen, is the one that school and college names go
        // through.
        const std::size_t written = utf8.json_string(name, fast);
        ASSERT_EQ(std::string(fast, written),
                  std::string(slow, json_string_by_character(name, slow)))
            << ::testing::PrintToString(name);
      }
    }
  }
}

TEST(JsonFormatTest, AFailedWriteEndsTheWalk) {
  // The million departments are really there, about 2 MB of input, so the walk cannot end early
  // for want of data.
  std::string file = "S\n1\nC\n1000000\n";
  for (int i = 0; i < 1000000; ++i) file += "D\n";
  MemorySource source(file);
  OrganisationReader reader(&source);
  RecordingSink sink(0);
  FormatOutput out(sink);
  write_json(reader, out);
  EXPECT_TRUE(out.failed());
  // Once failed_ is set, FormatOutput drops bytes without calling the sink again, hence a single
  // failed write.
  EXPECT_EQ(sink.failed_writes, 1u);
  // Read no further than what filled the first buffer, and a block.
  EXPECT_LT(source.position(), std::size_t{256 * 1024});
}

}  // namespace
}  // namespace orglist
