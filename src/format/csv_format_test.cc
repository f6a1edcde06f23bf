#include "format/csv_format.h"

#include <gtest/gtest.h>

#include <string>

#include "encoding/big5_character.h"
#include "encoding/cp950.h"
#include "encoding/utf8.h"
#include "format/name_utf8.h"
#include "testing/test_support.h"

namespace orglist {
namespace {

using testing::MemorySource;
using testing::RecordingSink;

const std::string kMark = "\xEF\xBB\xBF";
const std::string kHeader = kMark + "School,College,Department\r\n";

std::string csv_of(const std::string& file, Language language = Language::kEnglish) {
  MemorySource source(file);
  OrganisationReader reader(&source);
  RecordingSink sink;
  FormatOutput out(sink);
  write_csv(reader, out, Messages(language));
  // FormatOutput holds bytes back until its buffer is full, so without this a short file's rows
  // would never reach the sink.
  out.flush();
  return sink.all();
}

// An empty college's row waits for what follows: C2's is written when C3 arrives, or by finish()
// where C2 is the last.
TEST(CsvFormatTest, WritesOneRowPerDepartment) {
  const struct {
    const char* what;
    std::string file;
    std::string rows;  // after the header
  } cases[] = {
      {"a college without departments gets a row", "S\n3\nC1\n2\nD1\nD2\nC2\n0\nC3\n1\nD3\n",
       "S,C1,D1\r\nS,C1,D2\r\nS,C2,\r\nS,C3,D3\r\n"},
      {"so does the last college", "S\n2\nC1\n1\nD1\nC2\n0\n", "S,C1,D1\r\nS,C2,\r\n"},
      {"and a school without colleges", "S\n0\n", "S,,\r\n"},
      {"an empty file", "", ",,\r\n"},
      {"a short file, with the walk's empty names", "S\n2\nC1\n1\n", "S,C1,\r\nS,,\r\n"},
      {"commas and quotes are quoted", "a,b\n1\nsay \"hi\"\n1\n\"\n",
       "\"a,b\",\"say \"\"hi\"\"\",\"\"\"\"\r\n"},
      // A control character is spelled out and needs no quotes; a TAB stays.
      {"control characters", "S\x1B]0;x\x07\n1\nC\r\r\n1\nD\tE\n",
       "S\\x1B]0;x\\x07,C\\x0D,D\tE\r\n"},
      // A cell a spreadsheet would compute, link or run from is kept text.
      {"names that start as formulas", "=1+1\n3\n+cmd|' /c calc'!A1\n1\n-2\n@SUM(A1)\n0\n\tx\n0\n",
       "'=1+1,'+cmd|' /c calc'!A1,'-2\r\n'=1+1,'@SUM(A1),\r\n'=1+1,'\tx,\r\n"},
      {"a formula's sign inside a name, or quoted", "S\n1\na=b\n1\n=\"x\",1\n",
       "S,a=b,\"'=\"\"x\"\",1\"\r\n"},
      {"a name that starts with the guard itself", "'x\n1\nit's\n0\n", "''x,it's,\r\n"},
      // 許 and 功 end in a backslash: neither is quoted or cut.
      {"Big5 as UTF-8", "\xB3\x5C\n1\n\xA5\x5C\xFA\x40\n1\n\xFF\n", "許,功\uE000,\uFFFD\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(csv_of(c.file), kHeader + c.rows);
  }
}

TEST(CsvFormatTest, RowsReuseTheSchoolAndCollegeAsTheyChange) {
  const struct {
    const char* what;
    std::string file;
    std::string rows;
  } cases[] = {
      // 許 is B3 5C; 國 B0 EA.
      {"a name to quote or guard after a plain one, and a plain one after",
       "\xB0\xEA\n2\nC1\n3\nplain\n=1,2\n\xB3\x5C\nb,c\n2\n-x\nok\n",
       "國,C1,plain\r\n國,C1,\"'=1,2\"\r\n國,C1,許\r\n國,\"b,c\",'-x\r\n國,\"b,c\",ok\r\n"},
      {"a college with none after one with some, and a longer college after a shorter",
       "S\n3\nC\n1\nD\nCollege2\n0\nC3\n1\n\xB3\x5C\n", "S,C,D\r\nS,College2,\r\nS,C3,許\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(csv_of(c.file), kHeader + c.rows);
  }
}

// The table holds, for every pair, the UTF-8 of the character
// cp950::decode reads there, and leaves out only what a format writes with
// care: a control character and two bytes that are no pair.
TEST(CsvFormatTest, TheTableHoldsEveryPairAsTheDecoderReadsIt) {
  const NameUtf8 utf8;
  std::size_t pairs = 0;
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    for (unsigned next = 0; next <= 0xFF; ++next) {
      const unsigned char text[] = {static_cast<unsigned char>(lead),
                                    static_cast<unsigned char>(next)};
      const cp950::Character d = cp950::decode(text, 2);
      const NameUtf8::Piece piece = utf8.piece(text[0], text[1]);
      SCOPED_TRACE(::testing::Message() << std::hex << lead << " " << next);
      if (d.code < 0xA0 || d.size != 2) {
        EXPECT_EQ(piece.size(), 0u);
        continue;
      }
      EXPECT_EQ(piece.plain(), is_plain_pair(text[0], text[1]));
      EXPECT_EQ(piece.quiet(), CheckWalk::is_quiet_pair(text[0], text[1]));
      char expected[4];
      const std::size_t size = encode_utf8(d.code, expected);
      ASSERT_EQ(piece.size(), size);
      EXPECT_EQ(std::string(piece.bytes, size), std::string(expected, size));
      ++pairs;
    }
  }
  // Every lead byte 0x81-0xFE with each of its 157 trail bytes.
  EXPECT_EQ(pairs, std::size_t{126 * 157});
}

// Names of bytes that stress every path: pairs, lone and last lead bytes,
// bytes that are not Big5, trail bytes that are ASCII, and ASCII a field
// quotes, guards or spells out.
std::string random_name(std::uint32_t& state) {
  static const std::string kBytes =
      std::string("aZ0=+-@',\"\\\t\r\x1B\x7F\x80\xA4\xB3\x5C\xFA\x40\xFF\xF9\xFE\xC6\xA1\x81") +
      '\0';
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  std::string name;
  const std::size_t size = next() % (kMaxNameBytes + 1);
  while (name.size() < size) name += kBytes[next() % kBytes.size()];
  return name;
}

// What the check that goes along is to learn of `name`: quiet where it is
// quiet pairs of three UTF-8 bytes alone, else whether it is plain.
NameSeen seen_by_check(const NameUtf8& utf8, std::string_view name) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
  bool quiet = !name.empty() && name.size() % 2 == 0;
  for (std::size_t i = 0; quiet && i < name.size(); i += 2) {
    quiet = CheckWalk::is_quiet_pair(bytes[i], bytes[i + 1]) &&
            utf8.piece(bytes[i], bytes[i + 1]).size() == 3;
  }
  if (quiet) return NameSeen::kQuiet;
  return is_plain_big5(bytes, name.size()) ? NameSeen::kPlain : NameSeen::kNotPlain;
}

// Quiet names of every length, and a name that is quiet but for one
// character anywhere in it.
TEST(CsvFormatTest, AQuietNameIsToldSoWhateverItsLength) {
  const NameUtf8 utf8;
  char fast[kCsvFieldRoom];
  char slow[kCsvFieldRoom];
  const std::string pairs[] = {"\xA4\xA4", "\xB3\x5C", "\xF9\xD5"};
  const std::string others[] = {"a", "?", "\xA1\x40", "\xA2\xB0", "\xF9\xFE", "\xC6\xA1", ","};
  for (std::size_t length = 1; 2 * length <= kMaxNameBytes; ++length) {
    std::string name;
    for (std::size_t i = 0; i < length; ++i) name += pairs[i % 3];
    for (std::size_t at = 0; at <= length; ++at) {
      for (const std::string& other : others) {
        for (const std::string& tried :
             {name, name.substr(0, 2 * at) + other + name.substr(2 * at)}) {
          if (tried.size() > kMaxNameBytes) continue;
          NameSeen seen = NameSeen::kNotPlain;
          const auto size =
              static_cast<std::size_t>(utf8.write_csv_field(tried, fast, seen) - fast);
          ASSERT_EQ(std::string(fast, size), std::string(slow, csv_field_by_character(tried, slow)))
              << ::testing::PrintToString(tried);
          ASSERT_EQ(seen, seen_by_check(utf8, tried)) << ::testing::PrintToString(tried);
        }
      }
    }
  }
}

TEST(CsvFormatTest, AFieldIsTheSameByTableAsCharacterByCharacter) {
  const NameUtf8 utf8;
  char fast[kCsvFieldRoom];
  char slow[kCsvFieldRoom];
  std::size_t plain = 0;
  std::uint32_t state = 1;
  for (int i = 0; i < 20000; ++i) {
    const std::string name = random_name(state);
    NameSeen seen = NameSeen::kNotPlain;
    const auto size = static_cast<std::size_t>(utf8.write_csv_field(name, fast, seen) - fast);
    ASSERT_EQ(std::string(fast, size), std::string(slow, csv_field_by_character(name, slow)))
        << ::testing::PrintToString(name);
    ASSERT_EQ(seen, seen_by_check(utf8, name)) << ::testing::PrintToString(name);
    plain += name.find_first_of(",\"") == std::string::npos;
  }
  // Every pair, after ASCII and alone.
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    for (unsigned next = 0; next <= 0xFF; ++next) {
      for (const std::string& name :
           {std::string{char(lead), char(next)}, std::string{'a', char(lead), char(next), 'b'}}) {
        NameSeen seen = NameSeen::kNotPlain;
        const auto size = static_cast<std::size_t>(utf8.write_csv_field(name, fast, seen) - fast);
        ASSERT_EQ(std::string(fast, size), std::string(slow, csv_field_by_character(name, slow)))
            << ::testing::PrintToString(name);
        ASSERT_EQ(seen, seen_by_check(utf8, name)) << ::testing::PrintToString(name);
      }
    }
  }
  EXPECT_GT(plain, 1000u);
}

TEST(CsvFormatTest, TheHeaderIsInTheUsersLanguage) {
  // Only the header goes through Messages; the row is the same in either language.
  EXPECT_EQ(csv_of("S\n0\n", Language::kChinese), kMark + "學校,學院,學系\r\nS,,\r\n");
}

TEST(CsvFormatTest, AFailedWriteEndsTheWalk) {
  std::string file = "S\n1\nC\n1000000\n";
  for (int i = 0; i < 1000000; ++i) file += "D\n";
  MemorySource source(file);
  OrganisationReader reader(&source);
  RecordingSink sink(0);
  FormatOutput out(sink);
  // No flush follows: the failure has to show during the walk, when a full buffer is handed on and
  // on_name returns false.
  write_csv(reader, out, Messages(Language::kEnglish));
  EXPECT_TRUE(out.failed());
  // The file is about 2,000,000 bytes, so stopping below 262,144 leaves room for buffering yet
  // rules out a walk to the end.
  EXPECT_LT(source.position(), std::size_t{256 * 1024});
}

}  // namespace
}  // namespace orglist
