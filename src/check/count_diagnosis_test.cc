#include "check/count_diagnosis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orglist {
namespace {

LineShape shape(const std::string& line, Count& value, bool& in_range) {
  return shape_of(reinterpret_cast<const unsigned char*>(line.data()), line.size(), value,
                  in_range);
}

TEST(CountDiagnosisTest, TellsNumbersNamesAndBlankLinesApart) {
  const struct {
    std::string line;
    LineShape shape;
    Count value;
    bool in_range;
  } cases[] = {
      {"", LineShape::kBlank, 0, true},
      {" \t\r", LineShape::kBlank, 0, true},
      {"12", LineShape::kNumber, 12, true},
      {"  -3 departments", LineShape::kNumberThenText, -3, true},
      {"5G\xB3\x71\xB0\x54", LineShape::kNumberThenText, 5, true},
      {"7 \t", LineShape::kNumber, 7, true},
      {"+7", LineShape::kNumber, 7, true},
      {"2147483647", LineShape::kNumber, 2147483647, true},
      {"-2147483648", LineShape::kNumber, -2147483647 - 1, true},
      {"2147483648", LineShape::kNumber, 0, false},
      {"99999999999999999999999", LineShape::kNumber, 0, false},
      {"C12", LineShape::kName, 0, true},
      {"-x", LineShape::kName, 0, true},
      {"\xA4\xA4", LineShape::kName, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Count value = 0;
    bool in_range = true;
    EXPECT_EQ(shape(c.line, value, in_range), c.shape);
    if (!is_number(c.shape)) continue;
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(in_range, c.in_range);
  }
}

// The file from its second line on, as shapes: "n3" a count of 3, "n5G" a
// number with text after it, "a" a name, "" a blank line.
CountDiagnosis diagnose(const std::vector<std::string>& shapes) {
  CountRecord record;
  std::int64_t line = 1;
  for (const std::string& s : shapes) {
    ++line;
    if (s.empty()) {
      record.note(line, LineShape::kBlank);
    } else if (s[0] == 'n') {
      std::size_t digits = 0;
      const Count value = std::stoi(s.substr(1), &digits);
      record.note(line, digits + 1 == s.size() ? LineShape::kNumber : LineShape::kNumberThenText,
                  value);
    } else {
      record.note(line, LineShape::kName);
    }
  }
  return record.diagnose();
}

TEST(CountDiagnosisTest, FindsTheOneCountThatPutsTheRestOff) {
  using Fix = CountDiagnosis::Fix;
  const struct {
    const char* what;
    std::vector<std::string> shapes;
    Fix fix;
    Level level;
    std::int64_t line;
    std::int64_t follow;
  } cases[] = {
      {"as meant", {"n2", "a", "n1", "a", "a", "n0"}, Fix::kNone, Level::kCollege, 0, 0},
      {"a department too many",
       {"n2", "a", "n1", "a", "a", "a", "n0"},
       Fix::kCount,
       Level::kDepartment,
       4,
       2},
      {"a department too few",
       {"n2", "a", "n3", "a", "a", "a", "n0"},
       Fix::kCount,
       Level::kDepartment,
       4,
       2},
      {"names after the last college's departments",
       {"n1", "a", "n1", "a", "a", "a"},
       Fix::kNamesAfterEnd,
       Level::kDepartment,
       4,
       3},
      {"a blank name in the last college, a name after",
       {"n1", "a", "n2", "", "a", "a"},
       Fix::kRemoveBlank,
       Level::kDepartment,
       5,
       2},
      {"a whole college after the last",
       {"n1", "a", "n1", "a", "a", "n0"},
       Fix::kCount,
       Level::kCollege,
       2,
       2},
      {"a number among the names after the end",
       {"n1", "a", "n1", "a", "a", "a", "n3"},
       Fix::kNone,
       Level::kCollege,
       0,
       0},
      {"a name that starts with digits among departments, one added before it",
       {"n2", "a", "n2", "a", "a", "n5G", "a", "n1", "a"},
       Fix::kCount,
       Level::kDepartment,
       4,
       3},
      {"names that start with digits after the count that is off",
       {"n4", "a", "n1", "a", "a", "a", "n3", "n5G", "a", "n3D", "a", "n0", "a", "n1", "n4G"},
       Fix::kCount,
       Level::kDepartment,
       4,
       2},
      {"a department too few before names that start with digits",
       {"n2", "a", "n4", "a", "a", "a", "a", "n3", "n5G", "n3D", "a"},
       Fix::kCount,
       Level::kDepartment,
       4,
       3},
      {"a college too many", {"n1", "a", "n0", "a", "n0"}, Fix::kCount, Level::kCollege, 2, 2},
      {"no college counted", {"n0", "a", "n0"}, Fix::kCount, Level::kCollege, 2, 1},
      {"a blank name",
       {"n1", "a", "n2", "a", "", "a"},
       Fix::kRemoveBlank,
       Level::kDepartment,
       6,
       2},
      {"blank lines before counts",
       {"", "n1", "a", "", "n1", "a"},
       Fix::kNone,
       Level::kCollege,
       0,
       0},
      {"a blank line before a college name is not a department's",
       {"n2", "a", "n0", "", "a", "n0"},
       Fix::kNone,
       Level::kCollege,
       0,
       0},
      {"two counts off", {"n2", "a", "n1", "a", "a", "a", "n1"}, Fix::kNone, Level::kCollege, 0, 0},
      {"names that start with digits, every count right",
       {"n2", "a", "n3", "n5G", "a", "n3D", "a", "n2", "n4G", "a"},
       Fix::kNone,
       Level::kCollege,
       0,
       0},
      {"a college count off and a department count",
       {"n1", "a", "n0", "a", "a", "n0"},
       Fix::kNone,
       Level::kCollege,
       0,
       0},
      {"a name before the college count", {"a", "n0"}, Fix::kNone, Level::kCollege, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CountDiagnosis found = diagnose(c.shapes);
    EXPECT_EQ(found.fix, c.fix);
    if (c.fix == Fix::kNone) continue;
    EXPECT_EQ(found.level, c.level);
    EXPECT_EQ(found.line, c.line);
    EXPECT_EQ(found.follow, c.follow);
  }
}

TEST(CountDiagnosisTest, ABlankLineIsReadAsTheCountsMeanOnceFixed) {
  // Lines 2 to 10: a department too many under line 4, then a blank name.
  CountRecord record;
  const LineShape shapes[] = {LineShape::kNumber, LineShape::kName,  LineShape::kNumber,
                              LineShape::kName,   LineShape::kName,  LineShape::kName,
                              LineShape::kNumber, LineShape::kBlank, LineShape::kName};
  const Count values[] = {2, 0, 1, 0, 0, 0, 2, 0, 0};
  for (std::int64_t i = 0; i < 9; ++i) record.note(i + 2, shapes[i], values[i]);
  record.note(11, LineShape::kBlank);  // at the end, after the last name
  const CountDiagnosis fix = record.diagnose();
  ASSERT_EQ(fix.fix, CountDiagnosis::Fix::kCount);
  EXPECT_EQ(fix.line, 4);
  EXPECT_EQ(record.line_read_as(9, fix), LineRead::kDepartmentName);
  EXPECT_EQ(record.line_read_as(11, fix), LineRead::kBeforeCount);
  EXPECT_EQ(record.line_read_as(1, fix), LineRead::kAsWalked);
}

TEST(CountDiagnosisTest, FindsTheCountOffAmongAnyNumberOfCounts) {
  // 5,000 colleges of one department each; the count of college `off` says
  // 1 where 2 department names follow.
  for (const std::int64_t off : {1, 2, 4097, 4999, 5000}) {
    SCOPED_TRACE(off);
    CountRecord record;
    std::int64_t line = 1;
    constexpr Count kColleges = 5000;
    record.note(++line, LineShape::kNumber, kColleges);
    std::int64_t count_line = 0;
    for (std::int64_t c = 1; c <= kColleges; ++c) {
      record.note(++line, LineShape::kName);
      record.note(++line, LineShape::kNumber, 1);
      if (c == off) count_line = line;
      record.note(++line, LineShape::kName);
      if (c == off) record.note(++line, LineShape::kName);
    }
    const CountDiagnosis found = record.diagnose();
    EXPECT_EQ(found.fix,
              off == kColleges ? CountDiagnosis::Fix::kNamesAfterEnd : CountDiagnosis::Fix::kCount);
    EXPECT_EQ(found.line, count_line);
    EXPECT_EQ(found.follow, 2);
  }
}

}  // namespace
}  // namespace orglist
