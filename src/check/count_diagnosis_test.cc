/*
 * Checks how counts are recognised in single lines and how a whole file's wrong counts and blank
 * lines are explained. The first test calls shape_of() on raw bytes. The others note lines in a
 * CountDiagnosis one at a time, in file order, then ask explain() once and apply the explanation
 * to empty lists of findings and fixes. As no earlier findings go in, what comes out is the
 * explanation's own. The table test turns both lists into short strings, so that a failure prints
 * readable text.
 */
#include "check/count_diagnosis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace orglist {
namespace {

// Passes the text as bytes with its length, which Big5 lead bytes above 0x7F need. `full_width` is
// handed on as it is: a null pointer means that the caller does not ask for full-width digits, and
// the same text may then get another shape.
LineShape shape(const std::string& line, Count& value, bool& in_range, bool* full_width) {
  return shape_of(reinterpret_cast<const unsigned char*>(line.data()), line.size(), value, in_range,
                  nullptr, full_width);
}

TEST(CountDiagnosisTest, TellsNumbersNamesAndBlankLinesApart) {
  const struct {
    // One row splits its literal after \xB0 because a hex escape takes in every hex digit that
    // follows it: written together, the 1 would become part of the escape.
    std::string line;
    LineShape shape;
    // The lowest value is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit int,
    // and the minus sign is applied only after the literal has its type.
    Count value;
    bool in_range;
    // Rows with plain digits leave this out. With mixed widths the first digit decides: a plain 1
    // before a full-width 2 gives the number 1 with text after it, while a full-width 1 before a
    // plain 1 gives 11.
    bool full_width = false;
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
      // Typed with a Chinese input method on, in Big5: ３, 　１２ (an
      // ideographic space first), －４, 1２ (the widths mixed), ３ 個學系,
      // ３個 (text right after it), and ９ digits past the range.
      {"\xA2\xB2", LineShape::kNumber, 3, true, true},
      {"\xA1\x40\xA2\xB0\xA2\xB1 \xA1\x40", LineShape::kNumber, 12, true, true},
      {"\xA1\xD0\xA2\xB3", LineShape::kNumber, -4, true, true},
      {"1\xA2\xB1", LineShape::kNumberThenText, 1, true, false},
      {"\xA2\xB0"
       "1",
       LineShape::kNumber, 11, true, true},
      {"\xA2\xB2 \xAD\xD3\xBE\xC7\xA8\x74", LineShape::kNumberThenText, 3, true, true},
      {"\xA2\xB2\xAD\xD3", LineShape::kNumberThenText, 3, true, true},
      {"\xA2\xB8\xA2\xB8\xA2\xB8\xA2\xB8\xA2\xB8\xA2\xB8\xA2\xB8\xA2\xB8\xA2\xB8\xA2\xB8",
       LineShape::kNumber, 0, false, true},
      {"\xA1\x40", LineShape::kName, 0, true},
      {"\xA1\xD0", LineShape::kName, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Count value = 0;
    bool in_range = true;
    // Starts as the opposite of what is expected, so a call that never sets it fails the check
    // below.
    bool full_width = !c.full_width;
    EXPECT_EQ(shape(c.line, value, in_range, &full_width), c.shape);
    EXPECT_EQ(full_width, c.full_width);
    // The listing's reader takes no full-width digit: without being asked
    // for them, they make a name.
    if (c.full_width) {
      // The same value and in_range go in again, so the comparisons below also fail if reading the
      // line as a name changes them.
      EXPECT_EQ(shape(c.line, value, in_range, nullptr), LineShape::kName);
    }
    // A name or blank line has no number to compare; the 0 and true in its row only fill the
    // fields.
    if (!is_number(c.shape)) continue;
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(in_range, c.in_range);
  }
}

// What the record makes of a file: whether anything explains it, the
// changes it gives as data ("count LINE N", "remove LINE"), and the findings
// it tells ("LINE KIND").
struct Explained {
  // Stays false only where explain() returns null. A file that needs no change is still explained:
  // found is true and both lists are empty.
  bool found = false;
  // Kept in the order in which LineFixes gives them, so the expected lists must follow it. A count
  // rewritten in the digits 0-9 reads "digits LINE N".
  std::vector<std::string> fixes;
  std::vector<std::string> findings;
};

// The names are matched against the expected strings in the table, so a changed name must change
// there too. A kind without a name becomes "other" and shows up as a mismatch instead of being
// passed over.
std::string kind_name(FindingKind kind) {
  switch (kind) {
    case FindingKind::kCountOff:
      return "count off";
    case FindingKind::kBlankLine:
      return "blank line";
    case FindingKind::kCountMissing:
      return "no number";
    case FindingKind::kEmptyName:
      return "empty name";
    case FindingKind::kNamesAfterEnd:
      return "names after the end";
    case FindingKind::kLinesIgnored:
      return "lines ignored";
    default:
      return "other";
  }
}

// The file as shapes, from its first line on: "n3" a count of 3, "n5G" a
// number with text after it, "n3 x" one with blanks between, "w3" a count of
// 3 in full-width digits, "a" a name, "" a blank line.
Explained explain(const std::vector<std::string>& shapes) {
  CountDiagnosis record;
  std::int64_t number = 0;
  for (const std::string& s : shapes) {
    NotedLine line;
    // The first line is 1, and blank lines are numbered like the others, so the numbers in the
    // expected strings are positions in the list of shapes.
    line.number = ++number;
    if (s.empty()) {
      line.shape = LineShape::kBlank;
    } else if (s[0] == 'n' || s[0] == 'w') {
      std::size_t digits = 0;
      // std::stoi tells how many characters it used after the letter. It throws where no number
      // follows, so a name in the table must not start with n or w.
      line.value = std::stoi(s.substr(1), &digits);
      line.full_width = s[0] == 'w';
      // The letter and the number take digits + 1 characters. "n12" uses 3 of 3 and is a plain
      // number; "n5G" uses 2 of 3, so text follows.
      line.shape = digits + 1 == s.size() ? LineShape::kNumber : LineShape::kNumberThenText;
      // The size is tested first, so the character after the number is read only if there is one.
      // In "n3 x" it is a blank and the text stands apart; in "n5G" it is G and the text does not.
      line.text_apart = digits + 1 < s.size() && s[digits + 1] == ' ';
    } else {
      line.shape = LineShape::kName;
    }
    record.note(line);
  }
  Explained explained;
  const CountExplanation* explanation = record.explain();
  // Without an explanation there is nothing to apply, and the empty result is what rows with found
  // = false expect.
  if (explanation == nullptr) return explained;
  explained.found = true;
  FindingList findings;
  LineFixes fixes;
  explanation->apply(findings, fixes);
  for (const LineFix& fix : fixes.fixes()) {
    const std::string line = std::to_string(fix.line);
    // A new kind of fix needs a case here, or it would leave no string and be missing from the
    // comparison.
    switch (fix.kind) {
      case LineFix::Kind::kWriteCount:
        explained.fixes.push_back("count " + line + " " + std::to_string(fix.count));
        break;
      case LineFix::Kind::kRewriteCount:
        explained.fixes.push_back("digits " + line + " " + std::to_string(fix.count));
        break;
      case LineFix::Kind::kRemoveBlankLine:
        explained.fixes.push_back("remove " + line);
        break;
    }
  }
  // Puts the findings in line order, so that they can be compared as a list with the expected
  // ones.
  findings.sort_by_line();
  for (const Finding& f : findings) {
    explained.findings.push_back(std::to_string(f.line) + " " + kind_name(f.kind));
  }
  return explained;
}

TEST(CountDiagnosisTest, FindsEveryCountThatPutsTheRestOff) {
  using Strings = std::vector<std::string>;
  const struct {
    const char* what;
    Strings shapes;
    bool found;
    // In line order, and complete: a fix too many fails the row as much as one that is missing.
    Strings fixes;
    Strings findings;  // where no fix stands for them
  } cases[] = {
      {"as meant", {"a", "n2", "a", "n1", "a", "a", "n0"}, true, {}, {}},
      {"a department too many",
       {"a", "n2", "a", "n1", "a", "a", "a", "n0"},
       true,
       {"count 4 2"},
       {}},
      {"a department too few",
       {"a", "n2", "a", "n3", "a", "a", "a", "n0"},
       true,
       {"count 4 2"},
       {}},
      {"a count in full-width digits, as meant: written in 0-9, at no cost",
       {"a", "n2", "a", "w2", "a", "a", "a", "n0"},
       true,
       {"digits 4 2"},
       {}},
      {"full-width digits beside a department added, a blank line before a college and a"
       " college count in full-width digits",
       {"a", "w3", "a", "w2", "a", "a", "a", "", "a", "n1", "a", "a", "a", "w1", "a"},
       true,
       {"digits 2 3", "digits 4 3", "remove 8", "count 10 2", "digits 14 1"},
       {}},
      {"a full-width count that is off: written anew, in 0-9",
       {"a", "n2", "a", "w1", "a", "a", "a", "n0"},
       true,
       {"digits 4 2"},
       {}},
      {"a full-width college count that is off: written anew, in 0-9",
       {"a", "w3", "a", "n1", "a", "a", "n0"},
       true,
       {"digits 2 2"},
       {}},
      {"names after the last college's departments: notes, maybe",
       {"a", "n1", "a", "n1", "a", "a", "a"},
       true,
       {},
       {"4 names after the end"}},
      {"a blank line among the last college's departments",
       {"a", "n1", "a", "n2", "", "a", "a"},
       true,
       {"remove 5"},
       {}},
      {"a whole college after the last",
       {"a", "n1", "a", "n1", "a", "a", "n0"},
       true,
       {"count 2 2"},
       {}},
      {"a number among the names after the end",
       {"a", "n1", "a", "n1", "a", "a", "a", "n3"},
       false,
       {},
       {}},
      {"a name that starts with digits among departments, one added before it",
       {"a", "n2", "a", "n2", "a", "a", "n5G", "a", "n1", "a"},
       true,
       {"count 4 3"},
       {}},
      {"names that start with digits after the count that is off",
       {"a", "n4", "a", "n1", "a", "a", "a", "n3", "n5G", "a", "n3D", "a", "n0", "a", "n1", "n4G"},
       true,
       {"count 4 2"},
       {}},
      {"a count too small where a college is missing: a name with digits in front is no count",
       {"a", "n4", "a", "n1", "a", "a", "n3G", "a", "n0", "a", "n0"},
       true,
       {"count 2 3", "count 4 3"},
       {}},
      {"a count too small where a college is missing: a count as written called for the name",
       {"a", "n4", "a", "n4", "a", "a", "a", "n1G", "a", "a", "n0", "a", "n0"},
       true,
       {"count 2 3", "count 4 5"},
       {}},
      {"a count too small, then a blank line before a college name: no empty department",
       {"a", "n2", "a", "n1", "a", "a", "a", "", "a", "n0"},
       true,
       {"count 4 3", "remove 8"},
       {}},
      {"counts with a comment after them, two off: a comment is no department",
       {"a", "n4 x", "a", "n2 x", "a", "a", "a", "a",    "n2 x", "a", "a",
        "a", "n5 x", "a", "a",    "a", "a", "a", "n2 x", "a",    "a"},
       true,
       {"count 4 3", "count 13 4"},
       {}},
      {"a department too few before names that start with digits",
       {"a", "n2", "a", "n4", "a", "a", "a", "a", "n3", "n5G", "n3D", "a"},
       true,
       {"count 4 3"},
       {}},
      {"a college too many", {"a", "n1", "a", "n0", "a", "n0"}, true, {"count 2 2"}, {}},
      {"no college counted", {"a", "n0", "a", "n0"}, true, {"count 2 1"}, {}},
      {"a blank name", {"a", "n1", "a", "n2", "a", "", "a"}, true, {"remove 6"}, {}},
      {"blank lines before counts", {"a", "", "n1", "a", "", "n1", "a"}, true, {}, {}},
      {"a blank line before a college name",
       {"a", "n2", "a", "n0", "", "a", "n0"},
       true,
       {"remove 5"},
       {}},
      {"a blank first line", {"", "a", "n1", "a", "n0"}, true, {"remove 1"}, {}},
      {"two blank first lines", {"", "", "a", "n1", "a", "n0"}, true, {"remove 1", "remove 2"}, {}},
      {"blank lines removed are no counts changed: more of them than counts explain the file",
       {"", "", "a", "n0"},
       true,
       {"remove 1", "remove 2"},
       {}},
      {"two counts off among three colleges",
       {"a", "n3", "a", "n1", "a", "a", "a", "n1", "a", "a", "a", "n1", "a"},
       true,
       {"count 4 2", "count 8 2"},
       {}},
      {"a count too large, then one too small",
       {"a", "n3", "a", "n3", "a", "a", "a", "n2", "a", "a", "a", "a", "n1", "a"},
       true,
       {"count 4 2", "count 8 3"},
       {}},
      {"a department and a college count off",
       {"a", "n1", "a", "n1", "a", "a", "a", "n1", "a", "a", "n2", "a", "a"},
       true,
       {"count 2 3", "count 4 2"},
       {}},
      {"a count that is no number",
       {"a", "n2", "a", "n1", "a", "a", "x", "a", "a"},
       true,
       {},
       {"7 no number"}},
      {"more changes than counts as written: no explanation",
       {"a", "n2", "a", "n3", "a"},
       false,
       {},
       {}},
      {"a name before the college count", {"a", "a", "n0"}, false, {}, {}},
      {"a college name last, without its count: no note after a college count lowered",
       {"a", "n2", "a", "n0", "a"},
       false,
       {},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Explained explained = explain(c.shapes);
    EXPECT_EQ(explained.found, c.found);
    EXPECT_EQ(explained.fixes, c.fixes);
    // Each fix is told at its line, and nothing else is but what is expected.
    Strings told;
    for (const std::string& f : explained.findings) {
      // A finding such as "8 blank line" gives "8", which is looked for after a space in each fix;
      // "remove 8" matches, so the finding belongs to that fix and is left out of `told`.
      const std::string line = f.substr(0, f.find(' '));
      bool fixed = false;
      for (const std::string& fix : c.fixes)
        fixed = fixed || fix.find(" " + line) != std::string::npos;
      if (!fixed) told.push_back(f);
    }
    EXPECT_EQ(told, c.findings);
    // Comparing `told` alone would not notice a fix that has no finding. The sum does: a row with
    // two fixes and no other finding must give exactly two findings.
    EXPECT_EQ(explained.findings.size(), c.fixes.size() + c.findings.size());
  }
}

// Takes the search far beyond the small tables above: each file has 15,002 lines and one more for
// each entry of `off`, with the wrong counts at the start, near the end, side by side or spread
// out.
TEST(CountDiagnosisTest, FindsTheCountsOffAmongAnyNumberOfCounts) {
  // 5,000 colleges of one department each; the colleges in `off` have a
  // second department their count does not say.
  for (const std::vector<std::int64_t>& off : std::vector<std::vector<std::int64_t>>{
           {1}, {4097}, {2, 3}, {10, 2000, 4999}, {100, 200, 300, 400, 500, 600, 700}}) {
    // The first entry names the list in a failure, so no list may be empty.
    SCOPED_TRACE(off.front());
    CountDiagnosis record;
    std::int64_t number = 0;
    // Numbers the lines itself through the captured `number`, so lines must be noted strictly in
    // file order.
    const auto note = [&](LineShape shape, Count value = 0) {
      NotedLine line;
      line.number = ++number;
      line.shape = shape;
      line.value = value;
      record.note(line);
    };
    constexpr Count kColleges = 5000;
    note(LineShape::kName);
    note(LineShape::kNumber, kColleges);
    std::vector<std::string> expected;
    for (std::int64_t c = 1; c <= kColleges; ++c) {
      note(LineShape::kName);
      note(LineShape::kNumber, 1);
      note(LineShape::kName);
      // A college that is not in `off` ends here, with the one department that its count says.
      if (std::find(off.begin(), off.end(), c) == off.end()) continue;
      expected.push_back("count " + std::to_string(number - 1) + " 2");
      note(LineShape::kName);
    }
    const CountExplanation* explanation = record.explain();
    // The pointer is used below, so a null must end the test here; the lists still to come are
    // then not tried.
    ASSERT_NE(explanation, nullptr);
    FindingList findings;
    LineFixes fixes;
    explanation->apply(findings, fixes);
    std::vector<std::string> found;
    for (const LineFix& fix : fixes.fixes()) {
      found.push_back("count " + std::to_string(fix.line) + " " + std::to_string(fix.count));
    }
    EXPECT_EQ(found, expected);
    // Even seven changes must fit in the room for fixes, with none left out.
    EXPECT_TRUE(fixes.complete());
  }
}

}  // namespace
}  // namespace orglist
