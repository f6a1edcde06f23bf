/*
 * Runs small organisation files, held in memory, through the reader and write_csv, and compares
 * every byte that comes out, mark and line ends included. The tables cover rows, quoting and odd
 * names; two more tests cover the header's language and a sink that fails. The mark is expected
 * because FormatOutput drops it only on a terminal.
 */
#include "format/csv_format.h"

#include <gtest/gtest.h>

#include <string>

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
