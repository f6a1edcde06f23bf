#include "sheet/sheet_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "app/organisation_input.h"
#include "sheet/csv_rows.h"
#include "testing/test_support.h"

namespace orglist {
namespace {

using testing::MemorySource;

// The UTF-8 byte order mark, kept apart from the headers so that a case can put it before either
// language.
const std::string kMark = "\xEF\xBB\xBF";
// 學校, 學院, 學系 in Big5: the Chinese header, as an older spreadsheet saves it.
const std::string kBig5Header = "\xBE\xC7\xAE\xD5,\xBE\xC7\xB0\x7C,\xBE\xC7\xA8\x74";

// Holds copies, not pointers: moves() points into the SheetSource, which does not outlive the call
// of made_from().
struct Made {
  SheetProblem problem;
  SheetProblem lacking;
  std::string text;  // the organisation file made, where there is no problem
  std::vector<SheetSource::Move> moves;
};

// The organisation file made from `sheet`, read in pieces of `chunk` bytes:
// by the rows themselves where the file is `regular`, and otherwise held
// whole first, as a pipe is.
Made made_from(const std::string& sheet, InputForm form = InputForm::kCsv, std::size_t chunk = 4096,
               bool regular = false) {
  MemorySource file(sheet, chunk);
  file.regular = regular;
  OrganisationInput input(file, InputEncoding::kAuto, form);
  SheetSource& source = *input.sheet();
  Made made;
  made.problem = source.prepare();
  made.lacking = source.lacking();
  for (std::size_t i = 0; i < source.kept_moves(); ++i) made.moves.push_back(source.moves()[i]);
  if (!made.problem.ok()) return made;
  unsigned char block[7];  // small, so that lines are served in parts
  for (std::ptrdiff_t n; (n = source.read(block, sizeof block)) != 0;) {
    if (n < 0) {
      ADD_FAILURE() << "a failed read";
      break;
    }
    made.text.append(reinterpret_cast<const char*>(block), static_cast<std::size_t>(n));
  }
  return made;
}

// School S with two colleges: C1 with its 2 departments, then C2, whose count of 0 is followed by
// no name. The CSV and the JSON tests share it, so both forms are held to the same bytes.
const std::string kFile = "S\r\n2\r\nC1\r\n2\r\nD1\r\nD2\r\nC2\r\n0\r\n";

TEST(SheetSourceTest, SheetsAsSpreadsheetsSaveThemMakeTheSameFile) {
  const std::string rows[] = {"S,C1,D1", "S,C1,D2", "S,C2,"};
  // An empty `first` adds no line at all, not a blank one, which gives the cases without a header.
  // The line end follows the last row too.
  const auto joined = [&](const std::string& first, const char* end) {
    std::string text = first.empty() ? "" : first + end;
    for (const std::string& row : rows) text += row + end;
    return text;
  };
  const struct {
    const char* what;
    std::string sheet;
  } cases[] = {
      {"UTF-8 with a mark, the English header",
       kMark + joined("School,College,Department", "\r\n")},
      {"UTF-8 with a mark, the Chinese header", kMark + joined("學校,學院,學系", "\r\n")},
      {"Big5, the Chinese header", joined(kBig5Header, "\r\n")},
      {"Big5, no header", joined("", "\r\n")},
      {"the header in another case, LF", joined("SCHOOL,college,Department", "\n")},
      {"a lone CR ends a row", joined("", "\r")},
      {"every cell quoted, as some programs save",
       "\"S\",\"C1\",\"D1\"\n\"S\",\"C1\",\"D2\"\n"
       "\"S\",\"C2\",\"\"\n"},
      {"blank rows and rows of empty cells", "\r\nS,C1,D1\r\n,,\r\nS,C1,D2\r\n\r\nS,C2,\r\n\r\n"},
      {"empty cells past the third", "S,C1,D1,,\r\nS,C1,D2,\r\nS,C2,,,\r\n"},
      {"no line end at the end", "S,C1,D1\r\nS,C1,D2\r\nS,C2,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // With pieces of one byte, the mark, a CR LF and a Big5 pair are each split between two reads,
    // so a reader that looks only within one block would fail here.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{4096}}) {
      const Made made = made_from(c.sheet, InputForm::kCsv, chunk);
      EXPECT_TRUE(made.problem.ok()) << static_cast<int>(made.problem.fault);
      EXPECT_EQ(made.text, kFile);
    }
  }
}

TEST(SheetSourceTest, CellsAreReadAsTheyAreQuoted) {
  // A quote is doubled inside a quoted cell, so """" is the outer pair around one quote. A leading
  // ' is taken off where =, +, -, @ or another ' follows: '=1+1 becomes =1+1 and ''x becomes 'x,
  // while 'y keeps its own. In the last case 0x5C is the second half of a character and must not
  // be taken for a backslash.
  const struct {
    const char* what;
    std::string sheet;
    std::string file;
  } cases[] = {
      {"commas and quotes inside quotes", "\"a,b\",\"say \"\"hi\"\"\",\"\"\"\"\n",
       "a,b\r\n1\r\nsay \"hi\"\r\n1\r\n\"\r\n"},
      {"a quote inside an unquoted cell", "S,C\"1,D\n", "S\r\n1\r\nC\"1\r\n1\r\nD\r\n"},
      {"the guard of a formula taken off", "'=1+1,'+x,'-2\n'=1+1,'@S,\n",
       "=1+1\r\n2\r\n+x\r\n1\r\n-2\r\n@S\r\n0\r\n"},
      {"a guarded name that starts with '", "''x,C,'y\n", "'x\r\n1\r\nC\r\n1\r\n'y\r\n"},
      {"a school without colleges", "S,,\n", "S\r\n0\r\n"},
      {"Big5 whose second byte is a backslash", "\xB3\x5C,\xA5\x5C,\n",
       "\xB3\x5C\r\n1\r\n\xA5\x5C\r\n0\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Made made = made_from(c.sheet);
    EXPECT_TRUE(made.problem.ok()) << static_cast<int>(made.problem.fault);
    EXPECT_EQ(made.text, c.file);
  }
}

TEST(SheetSourceTest, RowsApartAreGatheredToTheirCollegeInTheOrderCollegesFirstAppear) {
  // A has rows 1, 3 and 6, B has rows 2 and 5, and C has row 4. The departments of a college keep
  // the order of their rows, so A gets a1, a2, a3.
  const Made made = made_from("S,A,a1\nS,B,b1\nS,A,a2\nS,C,\nS,B,b2\nS,A,a3\n");
  ASSERT_TRUE(made.problem.ok());
  EXPECT_EQ(made.text, "S\r\n3\r\nA\r\n3\r\na1\r\na2\r\na3\r\nB\r\n2\r\nb1\r\nb2\r\nC\r\n0\r\n");
  // Rows 3, 5 and 6 return to a college already left. Row 4 is the first of C and so is no move,
  // although it stands between rows of others.
  ASSERT_EQ(made.moves.size(), 3u);
  EXPECT_EQ(made.moves[0].row, 3);
  EXPECT_EQ(made.moves[0].first_row, 1);
  EXPECT_EQ(made.moves[1].row, 5);
  EXPECT_EQ(made.moves[1].first_row, 2);
  EXPECT_EQ(made.moves[2].row, 6);
  // Rows that stand together move nothing.
  EXPECT_TRUE(made_from("S,A,a1\nS,A,a2\nS,B,\n").moves.empty());
}

TEST(SheetSourceTest, EachProblemIsToldAtItsRowAndColumn) {
  // One byte over the limit, so that the length alone makes the name a problem.
  const std::string long_name(kMaxNameBytes + 1, 'n');
  const struct {
    const char* what;
    std::string sheet;
    SheetFault fault;
    // Counted from 1; 0 where the problem belongs to no row, as in an empty sheet. An unclosed
    // quote is told at the row that opens it, 2 here, though its cell runs on through the rows
    // after it.
    std::int64_t row;
    SheetColumn column;
  } cases[] = {
      {"an empty file", "", SheetFault::kEmpty, 0, SheetColumn::kSchool},
      {"a header alone", kMark + "School,College,Department\r\n", SheetFault::kEmpty, 0,
       SheetColumn::kSchool},
      {"two cells", "S,C,D\nS,C\n", SheetFault::kTooFewCells, 2, SheetColumn::kDepartment},
      {"four cells", "S,C,D,E\n", SheetFault::kTooManyCells, 1, SheetColumn::kBeyond},
      {"an unclosed quote", "S,C,D\nS,\"C,D\nS,C,D\n", SheetFault::kUnclosedQuote, 2,
       SheetColumn::kCollege},
      {"a line break in a name", "S,C,\"D\r\nE\"\n", SheetFault::kLineBreak, 1,
       SheetColumn::kDepartment},
      {"a name too long", "S,C," + long_name + "\n", SheetFault::kNameTooLong, 1,
       SheetColumn::kDepartment},
      {"no school", "S,C,D\n,C,D\n", SheetFault::kNoSchool, 2, SheetColumn::kSchool},
      {"a department without its college", "S,,D\n", SheetFault::kNoCollege, 1,
       SheetColumn::kCollege},
      {"two schools", "S,C,D\nS,C,E\nT,C,D\n", SheetFault::kTwoSchools, 3, SheetColumn::kSchool},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Made made = made_from(c.sheet);
    EXPECT_EQ(made.problem.fault, c.fault);
    EXPECT_EQ(made.problem.row, c.row);
    EXPECT_EQ(made.problem.column, c.column);
  }
  // The size told is that of the name found, not the limit it passed.
  EXPECT_EQ(made_from("S,C," + long_name + "\n").problem.size,
            static_cast<std::int64_t>(kMaxNameBytes + 1));
}

TEST(SheetSourceTest, MoreCollegesThanTheTableHoldsIsAProblemNotACrash) {
  std::string sheet;
  // The <= makes one college more than the table holds: C0 to C4096 are 4097 names, one to a row,
  // so row 4097 is the first without a place.
  for (std::size_t i = 0; i <= SheetSource::kMaxColleges; ++i) {
    sheet += "S,C" + std::to_string(i) + ",\n";
  }
  const Made made = made_from(sheet);
  EXPECT_EQ(made.problem.fault, SheetFault::kTooManyColleges);
  EXPECT_EQ(made.problem.row, static_cast<std::int64_t>(SheetSource::kMaxColleges + 1));
}

TEST(SheetSourceTest, ACharacterBig5LacksIsFoundAtItsCell) {
  // The four bytes are one character, U+1F600, and so give one ?, not four. The sheet still makes
  // a file, which is why problem stays ok while lacking is set.
  const Made made = made_from("S,C,D\nS,C,\xF0\x9F\x98\x80\n");
  EXPECT_TRUE(made.problem.ok());
  EXPECT_EQ(made.lacking.fault, SheetFault::kLackingCharacter);
  EXPECT_EQ(made.lacking.row, 2);
  EXPECT_EQ(made.lacking.column, SheetColumn::kDepartment);
  EXPECT_EQ(made.text, "S\r\n1\r\nC\r\n2\r\nD\r\n?\r\n");
}

TEST(SheetSourceTest, JsonAsTheProgramWritesItMakesTheFile) {
  const std::string json =
      "{\n  \"school\": \"S\",\n  \"colleges\": [\n    {\n      \"name\": \"C1\",\n"
      "      \"departments\": [\n        \"D1\",\n        \"D2\"\n      ]\n    },\n"
      "    {\n      \"name\": \"C2\",\n      \"departments\": []\n    }\n  ]\n}\n";
  // Whole, then a byte at a time, so that strings and escapes are also met across the edges of a
  // read.
  EXPECT_EQ(made_from(json, InputForm::kJson).text, kFile);
  EXPECT_EQ(made_from(json, InputForm::kJson, 1).text, kFile);
  const struct {
    const char* what;
    std::string json;
    std::string file;
  } cases[] = {
      {"no colleges", R"({"school":"S","colleges":[]})", "S\r\n0\r\n"},
      {"escapes", R"({"school":"\u5b78\"\\\/","colleges":[{"name":"C","departments":["\t"]}]})",
       "\xBE\xC7\"\\/\r\n1\r\nC\r\n1\r\n\t\r\n"},
      {"two colleges of one name stay two",
       R"({"school":"S","colleges":[{"name":"C","departments":["a"]},)"
       R"({"name":"C","departments":["b"]}]})",
       "S\r\n2\r\nC\r\n1\r\na\r\nC\r\n1\r\nb\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Made made = made_from(c.json, InputForm::kJson);
    EXPECT_TRUE(made.problem.ok()) << static_cast<int>(made.problem.fault);
    EXPECT_EQ(made.text, c.file);
  }
}

TEST(SheetSourceTest, JsonOfAnotherShapeIsToldAtItsLineAndColumn) {
  const struct {
    const char* what;
    std::string json;
    SheetFault fault;
    std::int64_t line;
    // Counted from 1, at the character where the shape breaks. In the college without departments,
    // the brace that closes it too early is character 38; in the unclosed list, 27 is one past the
    // last character. A 0 means that the case leaves the column unchecked.
    std::int64_t column;
  } cases[] = {
      {"empty", "", SheetFault::kNotJson, 1, 1},
      {"a list", "[]", SheetFault::kNotJson, 1, 1},
      {"another key", "{\n  \"schools\": \"S\"}", SheetFault::kNotJson, 2, 3},
      {"a college without departments", R"({"school":"S","colleges":[{"name":"C"}]})",
       SheetFault::kNotJson, 1, 38},
      {"unclosed", R"({"school":"S","colleges":[)", SheetFault::kNotJson, 1, 27},
      {"more after the end", R"({"school":"S","colleges":[]} x)", SheetFault::kNotJson, 1, 30},
      {"a number for a name", R"({"school":1,"colleges":[]})", SheetFault::kNotJson, 1, 11},
      {"a line break in a name", R"({"school":"S\nT","colleges":[]})", SheetFault::kLineBreak, 1,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Made made = made_from(c.json, InputForm::kJson);
    EXPECT_EQ(made.problem.fault, c.fault);
    EXPECT_EQ(made.problem.row, c.line);
    if (c.column > 0) {
      EXPECT_EQ(made.problem.line_column, c.column);
    }
  }
}

TEST(SheetSourceTest, AFailedReadIsAProblemAndNothingIsServed) {
  // S,C,D alone would make a sound sheet with one department, so a failed read taken for the end
  // of the data would lose a row without a word.
  MemorySource file("S,C,D\nS,C,E\n", 4096, 8);
  OrganisationInput input(file, InputEncoding::kAuto, InputForm::kCsv);
  EXPECT_EQ(input.sheet()->prepare().fault, SheetFault::kUnreadable);
  unsigned char byte;
  // It has to be -1: a 0 would tell the caller that the file made is empty and complete.
  EXPECT_EQ(input.sheet()->read(&byte, 1), -1);
}

TEST(SheetSourceTest, APipeIsReadWholeAndServedAsAFileIs) {
  // The rows of A stand apart on purpose: the names must be gathered in a reading after the count,
  // which a source that gives its bytes only once cannot offer by itself.
  MemorySource pipe("S,A,1\nS,B,1\nS,A,2\n");
  pipe.regular = false;
  OrganisationInput input(pipe, InputEncoding::kAuto, InputForm::kCsv);
  ASSERT_TRUE(input.sheet()->prepare().ok());
  std::string text;
  unsigned char block[64];
  // Ends on a failure as on the end of the data; a failure then shows as text cut short in the
  // comparison below.
  for (std::ptrdiff_t n; (n = input.sheet()->read(block, sizeof block)) > 0;) {
    text.append(reinterpret_cast<const char*>(block), static_cast<std::size_t>(n));
  }
  EXPECT_EQ(text, "S\r\n2\r\nA\r\n2\r\n1\r\n2\r\nB\r\n1\r\n1\r\n");
}

}  // namespace
}  // namespace orglist

namespace orglist {
namespace {

TEST(SheetSourceTest, ACharacterBig5LacksIsFoundWhereverItStands) {
  const struct {
    const char* what;
    std::string sheet;
    InputForm form;
    std::int64_t row;  // or line
  } cases[] = {
      {"JSON, a department on a line of its own",
       "{\"school\":\"S\",\"colleges\":[{\"name\":\"A\",\"departments\":[\"x\",\n\"\xC3\xA9\"]}]}",
       InputForm::kJson, 2},
      {"JSON, escaped", R"({"school":"S","colleges":[{"name":"A","departments":["\u00e9"]}]})",
       InputForm::kJson, 1},
      {"CSV whose rows end in a lone CR", "School,College,Department\rS,A,\xF0\x9F\x98\x80\r",
       InputForm::kCsv, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Made made = made_from(c.sheet, c.form);
    EXPECT_TRUE(made.problem.ok());
    EXPECT_EQ(made.lacking.fault, SheetFault::kLackingCharacter);
    EXPECT_EQ(made.lacking.row, c.row);
  }
}

TEST(SheetSourceTest, ANameThatWouldCutTheFileShortIsAProblem) {
  const struct {
    const char* what;
    // The length is given because the literal holds a NUL: its 8 bytes are S , A NUL B , x LF, and
    // without the length the string would end after S,A. The JSON texts spell the byte as an
    // escape and need no length.
    std::string sheet;
    InputForm form;
  } cases[] = {
      {"a NUL in a CSV cell", std::string("S,A\0B,x\n", 8), InputForm::kCsv},
      {"an escaped NUL", R"({"school":"S","colleges":[{"name":"A\u0000B","departments":[]}]})",
       InputForm::kJson},
      {"an escaped 0x1A", R"({"school":"S","colleges":[{"name":"A\u001aB","departments":[]}]})",
       InputForm::kJson},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Made made = made_from(c.sheet, c.form);
    EXPECT_EQ(made.problem.fault, SheetFault::kUnholdable);
    EXPECT_EQ(made.problem.column, SheetColumn::kCollege);
  }
}

// A cell's text is passed over many bytes at a time: each byte a run may
// hold that stands below the stops (and a NUL, which is a problem), at each
// place of a cell of Big5 and ASCII, in reads that cut the text anywhere.
TEST(SheetSourceTest, EachByteOfACellIsTakenWhereverItStands) {
  const std::string filler =
      "\xBE\xC7"
      "ab\xAE\xD5"
      "cdefgh\xA5\x5C"
      "ijklm";  // 19 bytes
  for (const char byte : {' ', '!', '#', '\t', '\x01', '\x1F', '+', '\0'}) {
    for (std::size_t place = 0; place <= filler.size(); place += place % 2 == 0 ? 1 : 2) {
      // Big5 pairs are whole on either side of `byte`.
      if (place < filler.size() && (place == 1 || place == 5 || place == 13)) continue;
      const std::string name = filler.substr(0, place) + byte + filler.substr(place);
      const std::string sheet = "S,C," + name + "\r\nS,\"C\"," + name + "x\r\n";
      for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        SCOPED_TRACE("byte " + std::to_string(static_cast<int>(byte)) + " at " +
                     std::to_string(place) + ", chunk " + std::to_string(chunk));
        const Made made = made_from(sheet, InputForm::kCsv, chunk);
        if (byte == '\0') {
          EXPECT_EQ(made.problem.fault, SheetFault::kUnholdable);
          EXPECT_EQ(made.problem.row, 1);
          EXPECT_EQ(made.problem.column, SheetColumn::kDepartment);
          continue;
        }
        EXPECT_TRUE(made.problem.ok()) << static_cast<int>(made.problem.fault);
        // One college: a quoted cell is the same name as an unquoted one.
        EXPECT_EQ(made.text, "S\r\n1\r\nC\r\n2\r\n" + name + "\r\n" + name + "x\r\n");
      }
    }
  }
}

TEST(SheetSourceTest, AJsonProblemIsToldAtTheLineOfItsString) {
  const std::string json =
      "{\"school\":\"S\",\"colleges\":[{\"name\":\"A\",\"departments\":[\"x\",\n\"" +
      std::string(kMaxNameBytes + 1, 'y') + "\"]}]}";
  const Made made = made_from(json, InputForm::kJson);
  EXPECT_EQ(made.problem.fault, SheetFault::kNameTooLong);
  EXPECT_EQ(made.problem.row, 2);
}

// Rows that differ from those counted, as a sheet saved again between the
// two readings gives them.
TEST(SheetSourceTest, ASheetChangedSinceItWasCountedFailsToBeRead) {
  const struct {
    const char* what;
    std::string counted;
    std::string served;
  } cases[] = {
      {"a college renamed", "S,A,x\nS,A,y\nS,B,\n", "S,A,x\nS,C,y\nS,B,\n"},
      // 48 bytes and a character of three: 50 in Big5.
      {"a name grown too long in a row like the one before", kMark + "S,A,x\nS,A,y\nS,B,\n",
       kMark + "S,A,x\nS,A," + std::string(48, 'y') + "\xE7\x94\xB2\nS,B,\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int opened = 0;
    std::unique_ptr<MemorySource> file;
    SheetSource sheet(
        [&]() {
          OpenedRows rows;
          if (++opened > 2) return rows;  // cannot be read again
          file = std::make_unique<MemorySource>(opened == 1 ? c.counted : c.served);
          auto text = std::make_unique<ConvertingSource>(*file, InputEncoding::kAuto);
          rows.rows = std::make_unique<CsvRows>(*text);
          rows.text = std::move(text);
          return rows;
        },
        true);
    ASSERT_TRUE(sheet.prepare().ok());
    std::string served;
    unsigned char block[256];
    std::ptrdiff_t n = 0;
    while ((n = sheet.read(block, sizeof block)) > 0)
      served.append(reinterpret_cast<char*>(block), n);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(sheet.read(block, sizeof block), -1);  // and stays failed
    // Nothing past the college whose names no longer match its count.
    EXPECT_EQ(served.find("B\r\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace orglist

namespace orglist {
namespace {

// Colleges whose rows alternate, as a sheet sorted by department holds them:
// gathered in a few readings, not one for each college.
TEST(SheetSourceTest, RowsApartOfManyCollegesAreGatheredInAFewReadings) {
  // 300 colleges in 20 rounds make 6000 rows. The names D0 to D19 take 50 bytes a college, 15,000
  // in all, far below kArenaBytes, so one batch can hold them. A reading for each college would
  // come to 301.
  constexpr int kColleges = 300;
  constexpr int kRounds = 20;
  // Appended piece by piece, which a compiler's false warning about
  // std::string's operator+ does not trip on.
  const auto line = [](std::string& to, std::initializer_list<std::string> parts) {
    for (const std::string& part : parts) to.append(part);
  };
  std::string sheet;
  std::string file;
  line(file, {"S\r\n", std::to_string(kColleges), "\r\n"});
  // The rounds are the outer loop, so two rows of one college stand 300 rows apart. The expected
  // file below is built the other way round, college by college.
  for (int r = 0; r < kRounds; ++r) {
    for (int c = 0; c < kColleges; ++c) {
      line(sheet, {"S,C", std::to_string(c), ",D", std::to_string(r), "\n"});
    }
  }
  for (int c = 0; c < kColleges; ++c) {
    line(file, {"C", std::to_string(c), "\r\n", std::to_string(kRounds), "\r\n"});
    for (int r = 0; r < kRounds; ++r) line(file, {"D", std::to_string(r), "\r\n"});
  }
  int readings = 0;
  std::unique_ptr<MemorySource> text;
  SheetSource source(
      [&]() {
        ++readings;
        // A new source at each opening starts again from the first byte, as `open` has to.
        text = std::make_unique<MemorySource>(sheet);
        OpenedRows rows;
        rows.rows = std::make_unique<CsvRows>(*text);
        return rows;
      },
      true);
  ASSERT_TRUE(source.prepare().ok());
  std::string served;
  unsigned char block[4096];
  for (std::ptrdiff_t n; (n = source.read(block, sizeof block)) > 0;) {
    served.append(reinterpret_cast<char*>(block), static_cast<std::size_t>(n));
  }
  EXPECT_EQ(served, file);
  // The first to count, and one for an arena that holds every name here.
  EXPECT_EQ(readings, 2);
}

}  // namespace
}  // namespace orglist

namespace orglist {
namespace {

// A row that starts with the bytes of the row before keeps the school and
// college it read; a row that differs, by a byte or by its quotes, reads its
// own. In UTF-8, in reads that cut the text anywhere.
TEST(SheetSourceTest, CellsThatStandAsTheRowBeforesAreThatRowsWhereverTheyDiffer) {
  const struct {
    const char* what;
    std::string sheet;
    std::string file;  // in Big5
  } cases[] = {
      {"the same school and college", "學校,學院,甲\r\n學校,學院,乙\r\n",
       "\xBE\xC7\xAE\xD5\r\n1\r\n\xBE\xC7\xB0\x7C\r\n2\r\n\xA5\xD2\r\n\xA4\x41\r\n"},
      {"the college quoted on one row only", "學校,學院,甲\r\n學校,\"學院\",乙\r\n",
       "\xBE\xC7\xAE\xD5\r\n1\r\n\xBE\xC7\xB0\x7C\r\n2\r\n\xA5\xD2\r\n\xA4\x41\r\n"},
      // 學院 and 學陀 differ in the last byte of their UTF-8 alone.
      {"a college one byte apart", "學校,學院,甲\r\n學校,學陀,乙\r\n",
       "\xBE\xC7\xAE\xD5\r\n2\r\n\xBE\xC7\xB0\x7C\r\n1\r\n\xA5\xD2\r\n\xBE\xC7\xAA\xFB\r\n1\r\n"
       "\xA4\x41\r\n"},
      {"the school the same, the college not", "S,A,1\nS,B,2\nS,B,3\nS,A,4\n",
       "S\r\n2\r\nA\r\n2\r\n1\r\n4\r\nB\r\n2\r\n2\r\n3\r\n"},
      {"the college empty, then not", "S,,\nS,,\nS,A,1\n", "S\r\n1\r\nA\r\n1\r\n1\r\n"},
      {"a college that starts as the row before's", "S,AB,1\nS,A,2\nS,AB,3\n",
       "S\r\n2\r\nAB\r\n2\r\n1\r\n3\r\nA\r\n1\r\n2\r\n"},
      // Its guard is taken off once: what is left starts with a ' again.
      {"a guarded college", "S,''=C,1\nS,''=C,2\n", "S\r\n1\r\n'=C\r\n2\r\n1\r\n2\r\n"},
      {"a blank row and the header between",
       "School,College,Department\r\nS,C,1\r\n\r\nS,C,2\r\n,,\r\nS,C,3\r\n",
       "S\r\n1\r\nC\r\n3\r\n1\r\n2\r\n3\r\n"},
      {"a college of more than a read",
       "S," + std::string(300, 'c') + ",1\nS," + std::string(300, 'c') + ",2\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
      SCOPED_TRACE(chunk);
      const Made made = made_from(kMark + c.sheet, InputForm::kCsv, chunk);
      if (c.file.empty()) {
        // Too long a name, on the first row as on the second.
        EXPECT_EQ(made.problem.fault, SheetFault::kNameTooLong);
        EXPECT_EQ(made.problem.row, 1);
        continue;
      }
      EXPECT_TRUE(made.problem.ok()) << static_cast<int>(made.problem.fault);
      EXPECT_EQ(made.text, c.file);
    }
  }
}

// Each row holds its own cells as the reader gives them, those it keeps
// from the row before as they were.
TEST(SheetSourceTest, EachRowReadHoldsItsOwnCells) {
  const struct {
    const char* what;
    std::string sheet;
    std::vector<std::string> cells;  // three a row
  } cases[] = {
      {"a guarded school and college, kept",
       "'-S,''=C,'+1\n'-S,''=C,'+2\n'-S,D,3\n",
       {"-S", "'=C", "+1", "-S", "'=C", "+2", "-S", "D", "3"}},
      {"a department of more than the quick way takes",
       "S,C,甲\r\nS,C,甲 乙\r\nS,C,\"乙\"\r\n",
       {"S", "C", "\xA5\xD2", "S", "C", "\xA5\xD2 \xA4\x41", "S", "C", "\xA4\x41"}},
      {"quoted, then not",
       "\"S\",\"C\",1\nS,C,2\n\"S\",C,3\n",
       {"S", "C", "1", "S", "C", "2", "S", "C", "3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySource file(kMark + c.sheet);
    ConvertingSource converter(file, InputEncoding::kAuto);
    CsvRows rows(converter);
    SheetRow row;
    std::vector<std::string> cells;
    while (rows.next(row)) {
      for (const SheetCell& cell : row.cells) cells.emplace_back(cell.text());
    }
    EXPECT_EQ(cells, c.cells);
  }
}

struct Place {
  long line;
  long column;
  std::size_t size;
  bool operator==(const Place&) const = default;
};

std::vector<Place> places_of(std::span<const Unconvertible> kept) {
  std::vector<Place> places;
  for (const Unconvertible& u : kept) places.push_back({u.line, u.column, u.size});
  return places;
}

// The rows read through a converter record each place where the whole file
// converted would: at its line and column in the Big5 text, in a cell
// converted or one that is the row before's, in reads that cut the text
// anywhere.
TEST(SheetSourceTest, EachPlaceIsRecordedWhereTheWholeFileConvertedRecordsIt) {
  const std::string lacking = "\xF0\x9F\x98\x80";  // U+1F600: code page 950 lacks it
  const std::string long_name = std::string(60, 'n') + lacking;
  const struct {
    const char* what;
    std::string sheet;
    std::size_t count;
  } cases[] = {
      {"in the school, on every row", "S" + lacking + ",學院,甲\r\nS" + lacking + ",學院,乙\r\n",
       2},
      {"in the college, on every row",
       "S,學" + lacking + "院,甲\r\nS,學" + lacking + "院,乙\r\nS,學" + lacking + "院,丙\r\n", 3},
      {"in a department after a college kept", "S,學院,甲\r\nS,學院,乙" + lacking + "\r\n", 1},
      {"bytes that are not UTF-8", "S,C\xE5\xAD,\xFF\xFE\nS,C\xE5\xAD,x\xC3\n", 5},
      {"after quotes, in quotes", "\"S\",\"C\"\"" + lacking + "\",\"D," + lacking + "\"\n", 2},
      {"past what a name holds", "S,C," + long_name + "\nS,C," + long_name + "\n", 2},
      {"rows ended by a lone CR", "S,C,D\rS,C" + lacking + ",E\rS,C" + lacking + ",F\r", 2},
      {"rows ended by a LF", "S,C,D\nS,C,\xE5\xAD\xB8" + lacking + "\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
      SCOPED_TRACE(chunk);
      const std::string sheet = kMark + c.sheet;
      MemorySource whole_file(sheet, chunk);
      ConvertingSource whole(whole_file, InputEncoding::kAuto);
      unsigned char block[4096];
      while (whole.read(block, sizeof block) > 0) {
      }
      MemorySource rows_file(sheet, chunk);
      ConvertingSource converter(rows_file, InputEncoding::kAuto);
      CsvRows rows(converter);
      SheetRow row;
      while (rows.next(row)) {
      }
      EXPECT_TRUE(rows.problem().ok()) << static_cast<int>(rows.problem().fault);
      EXPECT_EQ(whole.unconvertible_count(), c.count);
      EXPECT_EQ(converter.unconvertible_count(), c.count);
      EXPECT_EQ(places_of(converter.unconvertible()), places_of(whole.unconvertible()));
    }
  }
}

}  // namespace
}  // namespace orglist

namespace orglist {
namespace {

// 甲 and ×, in UTF-8 and in Big5: three bytes that take two, and two that
// take two.
const std::string kJia = "\xE7\x94\xB2";
const std::string kJiaBig5 = "\xA5\xD2";
const std::string kTimes = "\xC3\x97";
const std::string kTimesBig5 = "\xA1\xD1";
const std::string kLacking = "\xF0\x9F\x98\x80";  // U+1F600: code page 950 lacks it

std::string times(const std::string& piece, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += piece;
  return text;
}

// A name is too long by its Big5 bytes alone, as the first row and as a row
// like the rows before it, which are counted without being converted; the
// rows are read in pieces that cut them anywhere.
TEST(SheetSourceTest, ANameIsTooLongByItsBig5BytesWhereverItsRowStands) {
  const struct {
    const char* what;
    std::string utf8;
    std::string big5;  // empty: too long
    std::int64_t size;
  } cases[] = {
      {"49 bytes of ASCII", std::string(49, 'n'), std::string(49, 'n'), 0},
      {"50 bytes of ASCII", std::string(50, 'n'), "", 50},
      {"48 bytes of UTF-8, 32 of Big5", times(kJia, 16), times(kJiaBig5, 16), 0},
      {"51 bytes of UTF-8, 34 of Big5", times(kJia, 17), times(kJiaBig5, 17), 0},
      {"73 bytes of UTF-8, 49 of Big5", times(kJia, 24) + "n", times(kJiaBig5, 24) + "n", 0},
      {"75 bytes of UTF-8, 50 of Big5", times(kJia, 25), "", 50},
      {"49 bytes of UTF-8 and of Big5", std::string(47, 'n') + kTimes,
       std::string(47, 'n') + kTimesBig5, 0},
      {"50 bytes of UTF-8 and of Big5", std::string(48, 'n') + kTimes, "", 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::int64_t row : {1, 3, 4}) {
      SCOPED_TRACE(row);
      std::string sheet = kMark;
      std::string names;
      for (std::int64_t r = 1; r <= 4; ++r) {
        const std::string name = r == row ? c.utf8 : std::string(1, static_cast<char>('a' + r));
        sheet += "S,C," + name + (r % 2 == 0 ? "\n" : "\r\n");
        names += (r == row ? c.big5 : name) + "\r\n";
      }
      for (const std::size_t chunk : {std::size_t{1}, std::size_t{29}, std::size_t{4096}}) {
        SCOPED_TRACE(chunk);
        const Made made = made_from(sheet, InputForm::kCsv, chunk, true);
        if (c.big5.empty()) {
          EXPECT_EQ(made.problem.fault, SheetFault::kNameTooLong);
          EXPECT_EQ(made.problem.row, row);
          EXPECT_EQ(made.problem.column, SheetColumn::kDepartment);
          EXPECT_EQ(made.problem.size, c.size);
          continue;
        }
        EXPECT_TRUE(made.problem.ok()) << static_cast<int>(made.problem.fault);
        EXPECT_EQ(made.text, "S\r\n1\r\nC\r\n4\r\n" + names);
      }
    }
  }
}

// A row like the row before is counted, and its name taken, without the
// name being read as a cell is: each byte that a name may not simply hold,
// at each place of one of UTF-8, is found as it is in a row that is read
// whole (one whose college is quoted on the row before), in reads that cut
// the text anywhere.
TEST(SheetSourceTest, EachByteOfANamePassedOverIsFoundAsInARowReadWhole) {
  const std::string filler =
      "\xE5\xAD\xB8"
      "ab"
      "\xE6\xA0\xA1"
      "cdefgh" +
      kJia + "ijklmnopqrstu";  // 30 bytes
  for (const char byte : {'\0', ',', '"', '\r', '\n', '\x1A', ' ', '\x01', '\'', '+'}) {
    for (std::size_t place = 0; place <= filler.size(); ++place) {
      const std::string name = filler.substr(0, place) + byte + filler.substr(place);
      const std::string rows = "S,C," + name + "\r\nS,C,z\r\n";
      // With a mark, and without one, where the text is found to be UTF-8
      // only after the first row's school and college.
      for (const std::string& mark : {kMark, std::string()}) {
        for (const std::size_t chunk : {std::size_t{7}, std::size_t{4096}}) {
          SCOPED_TRACE("byte " + std::to_string(static_cast<int>(byte)) + " at " +
                       std::to_string(place) + ", chunk " + std::to_string(chunk) +
                       (mark.empty() ? ", no mark" : ""));
          const Made passed = made_from(mark + "S,C,a\r\n" + rows, InputForm::kCsv, chunk, true);
          const Made whole = made_from(mark + "S,\"C\",a\r\n" + rows, InputForm::kCsv, chunk, true);
          EXPECT_EQ(passed.problem.fault, whole.problem.fault);
          EXPECT_EQ(passed.problem.row, whole.problem.row);
          EXPECT_EQ(passed.problem.column, whole.problem.column);
          EXPECT_EQ(passed.problem.size, whole.problem.size);
          EXPECT_EQ(passed.text, whole.text);
          if (!whole.problem.ok()) continue;
          EXPECT_EQ(passed.lacking.fault, whole.lacking.fault);
          EXPECT_EQ(passed.lacking.row, whole.lacking.row);
          EXPECT_EQ(passed.lacking.column, whole.lacking.column);
        }
      }
    }
  }
}

// The rows read again for a character Big5 lacks, while the names are
// served part way: what is served stays the sheet's, up to a failed read.
// Rows of 14 bytes, read 20 at a time: rows read on from where the other
// reading left the file would still look like rows.
TEST(SheetSourceTest, ALookForACharacterBig5LacksWhileServingLeavesNoWrongName) {
  std::string sheet;
  std::string file = "S\r\n2\r\n";
  for (const char college : {'A', 'B'}) {
    file += std::string(1, college) + "\r\n300\r\n";
    for (int r = 0; r < 300; ++r) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%09d", r);
      std::string name = digits;
      // Not UTF-8, as a character Big5 lacks is not Big5.
      if (college == 'A' && r == 250) name[4] = '\xFF';
      sheet += std::string("S,") + college + "," + name + "\n";
      if (college == 'A' && r == 250) name[4] = '?';
      file += name + "\r\n";
    }
  }
  MemorySource text(sheet, 20 * 14);
  text.regular = true;
  OrganisationInput input(text, InputEncoding::kUtf8, InputForm::kCsv);
  SheetSource& source = *input.sheet();
  ASSERT_TRUE(source.prepare().ok());
  std::string served;
  unsigned char block[64];
  std::ptrdiff_t n = source.read(block, sizeof block);
  ASSERT_GT(n, 0);
  served.append(reinterpret_cast<char*>(block), static_cast<std::size_t>(n));
  EXPECT_EQ(source.lacking().row, 251);
  while ((n = source.read(block, sizeof block)) > 0) {
    served.append(reinterpret_cast<char*>(block), static_cast<std::size_t>(n));
  }
  EXPECT_EQ(served, file.substr(0, served.size()));
  EXPECT_TRUE(n == -1 || served == file) << n;
}

// The first character Big5 lacks, or that is not UTF-8, is found at its row
// and column whether its cell was converted in the first reading (a first
// row, a name of more bytes of UTF-8 than a name holds) or passed over (a
// short name in a row like the one before), and whichever of them comes
// first.
TEST(SheetSourceTest, TheFirstCharacterBig5LacksIsFoundInARowPassedOver) {
  // 50 bytes of UTF-8, 32 of Big5.
  const std::string long_name = times(kJia, 15) + kLacking + "n";
  const std::string long_big5 = times(kJiaBig5, 15) + "?n";
  const struct {
    const char* what;
    std::string sheet;
    std::int64_t row;  // 0: none
    std::string names;
  } cases[] = {
      {"in a short name, after rows like it", "S,C,a\nS,C,b\nS,C,x" + kLacking + "\nS,C,d\n", 3,
       "a\r\nb\r\nx?\r\nd\r\n"},
      {"in the first row, before rows like it",
       "S,C,x" + kLacking + "\nS,C,b\nS,C," + kLacking + "\n", 1, "x?\r\nb\r\n?\r\n"},
      {"in a long name, after rows like it", "S,C,a\nS,C,b\nS,C," + long_name + "\n", 3,
       "a\r\nb\r\n" + long_big5 + "\r\n"},
      {"in a short name, before one in a long name",
       "S,C,a\nS,C," + kLacking + "\nS,C," + long_name + "\n", 2,
       "a\r\n?\r\n" + long_big5 + "\r\n"},
      {"bytes that are not UTF-8", "S,C,a\nS,C,b\xFF\nS,C,c\n", 2, "a\r\nb?\r\nc\r\n"},
      {"none, a character of two bytes that Big5 has", "S,C,a\nS,C," + kTimes + "\nS,C,c\n", 0,
       "a\r\n" + kTimesBig5 + "\r\nc\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::size_t chunk : {std::size_t{3}, std::size_t{4096}}) {
      SCOPED_TRACE(chunk);
      const Made made = made_from(kMark + c.sheet, InputForm::kCsv, chunk, true);
      ASSERT_TRUE(made.problem.ok()) << static_cast<int>(made.problem.fault);
      const auto rows = std::count(c.names.begin(), c.names.end(), '\n');
      EXPECT_EQ(made.text, "S\r\n1\r\nC\r\n" + std::to_string(rows) + "\r\n" + c.names);
      if (c.row == 0) {
        EXPECT_TRUE(made.lacking.ok()) << static_cast<int>(made.lacking.fault);
        continue;
      }
      EXPECT_EQ(made.lacking.fault, SheetFault::kLackingCharacter);
      EXPECT_EQ(made.lacking.row, c.row);
      EXPECT_EQ(made.lacking.column, SheetColumn::kDepartment);
      EXPECT_TRUE(made.lacking.column_known);
    }
  }
}

}  // namespace
}  // namespace orglist
