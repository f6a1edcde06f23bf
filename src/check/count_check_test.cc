// The check of schools as clerks edit them by hand: several counts off at
// once, departments and colleges added or removed without their counts,
// blank lines where names are due. Each mistake is told at its cause, a
// count's line or the blank line, and the changes given as data make the
// file the one that was meant.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "check/check.h"
#include "check/check_messages.h"
#include "testing/hand_edited_school.h"
#include "testing/test_support.h"

namespace orglist {
namespace {

using testing::HandEditedSchool;
using testing::MemorySource;
using testing::RecordingSink;
using Lines = std::vector<std::string>;

struct Checked {
  Lines findings;  // "LINE: KIND: TEXT", what follows "zirk1.txt:"
  std::string summary;
  std::vector<LineFix> fixes;
  bool fixes_complete = true;
};

Checked check_lines(const Lines& lines, Language language = Language::kEnglish,
                    bool diagnose = true, bool* needs_diagnosis = nullptr) {
  MemorySource source(HandEditedSchool::file(lines));
  OrganisationReader reader(&source);
  const auto result = std::make_unique<CheckResult>();
  check_organisation(reader, nullptr, *result, diagnose);
  if (needs_diagnosis != nullptr) *needs_diagnosis = result->needs_diagnosis;
  RecordingSink sink;
  TextOutput out(sink);
  write_check_report(out, Messages(language), "zirk1.txt", *result);
  Checked checked;
  const std::string all = sink.all();
  for (std::size_t start = 0, end; (end = all.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    checked.findings.push_back(all.substr(start + 10, end - start - 10));  // past "zirk1.txt:"
  }
  checked.summary = checked.findings.back().substr(1);
  checked.findings.pop_back();
  const auto fixes = result->fixes.fixes();
  checked.fixes.assign(fixes.begin(), fixes.end());
  checked.fixes_complete = result->fixes.complete();
  return checked;
}

// The lines once `fixes` are made: each count line written anew, each blank
// line removed. The fixes name lines of the file as it was.
Lines apply_fixes(Lines lines, const std::vector<LineFix>& fixes) {
  for (auto fix = fixes.rbegin(); fix != fixes.rend(); ++fix) {
    const auto at = static_cast<std::size_t>(fix->line - 1);
    if (at >= lines.size()) {
      ADD_FAILURE() << "a fix past the end, at line " << fix->line;
      continue;
    }
    if (fix->kind == LineFix::Kind::kWriteCount) {
      lines[at] = std::to_string(fix->count);
    } else {
      EXPECT_EQ(lines[at], "") << "a line removed that is not blank, line " << fix->line;
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  return lines;
}

std::string fix_text(const LineFix& fix) {
  return fix.kind == LineFix::Kind::kWriteCount
             ? "write " + std::to_string(fix.count) + " at " + std::to_string(fix.line)
             : "remove " + std::to_string(fix.line);
}

std::vector<std::string> fix_texts(const std::vector<LineFix>& fixes) {
  std::vector<std::string> texts;
  for (const LineFix& fix : fixes) texts.push_back(fix_text(fix));
  return texts;
}

// What the check must say of `school`, and the fixes it must give: each
// count that does not say how many names follow it, and each blank line
// where a name is due, at its line.
struct Expected {
  Lines findings;
  std::vector<LineFix> fixes;
};

Expected expected_of(const HandEditedSchool& school) {
  Expected expected;
  std::int64_t line = 0;
  const auto blank = [&](const std::string& where) {
    ++line;
    expected.findings.push_back(std::to_string(line) + ": error: this line is blank" + where +
                                "; remove this blank line");
    expected.fixes.push_back({LineFix::Kind::kRemoveBlankLine, line, 0});
  };
  const auto count = [&](int says, std::size_t follow, const std::string& one,
                         const std::string& many, const std::string& noun_one,
                         const std::string& noun_many) {
    ++line;
    const auto n = static_cast<int>(follow);
    if (says == n) return;
    const std::string at = std::to_string(line);
    expected.findings.push_back(
        at + ": error: line " + at + " says " + std::to_string(says) + " " +
        (says == 1 ? one : many) + ", but " + (n < says ? "only " : "") + std::to_string(n) + " " +
        (n == 1 ? noun_one + " follows" : noun_many + " follow") + "; write " + std::to_string(n));
    expected.fixes.push_back({LineFix::Kind::kWriteCount, line, n});
  };
  if (school.blank_first) blank(", but the file starts with the school name");
  ++line;
  count(school.count, school.colleges.size(), "college", "colleges", "college", "colleges");
  for (const HandEditedSchool::College& college : school.colleges) {
    if (college.blank_before) {
      blank(" where a college name is due, and every later line would move one place");
    }
    ++line;
    count(college.count, college.departments.size(), "department", "departments", "department name",
          "department names");
    for (std::size_t d = 0; d < college.departments.size(); ++d) {
      for (const std::size_t before : college.blanks_before) {
        if (before == d) {
          blank(" where a department name is due, and every later line would move one place");
        }
      }
      ++line;
    }
  }
  // The college count is found at the end, but told at its line.
  std::stable_sort(
      expected.findings.begin(), expected.findings.end(),
      [](const std::string& a, const std::string& b) { return std::stol(a) < std::stol(b); });
  std::stable_sort(expected.fixes.begin(), expected.fixes.end(),
                   [](const LineFix& a, const LineFix& b) { return a.line < b.line; });
  return expected;
}

using College = HandEditedSchool::College;

void add_department(HandEditedSchool& s, std::size_t c, const std::string& name) {
  s.colleges[c].departments.push_back("\xA4\xA4" + name);
}
void remove_department(HandEditedSchool& s, std::size_t c, std::size_t d) {
  Lines& departments = s.colleges[c].departments;
  departments.erase(departments.begin() + static_cast<std::ptrdiff_t>(d));
}
void add_college(HandEditedSchool& s, std::size_t before, const College& college) {
  s.colleges.insert(s.colleges.begin() + static_cast<std::ptrdiff_t>(before), college);
}
void remove_college(HandEditedSchool& s, std::size_t c) {
  s.colleges.erase(s.colleges.begin() + static_cast<std::ptrdiff_t>(c));
}

TEST(CountCheckTest, EveryMistakeOfAHandEditedSchoolIsToldAtItsCause) {
  const HandEditedSchool school = HandEditedSchool::make();
  ASSERT_EQ(expected_of(school).findings, Lines{});
  // Colleges are numbered from 0 here, as the school holds them.
  const struct {
    const char* what;
    std::function<void(HandEditedSchool&)> edit;
  } cases[] = {
      {"two counts off",
       [](auto& s) {
         s.colleges[2].count += 1;
         s.colleges[10].count -= 1;
       }},
      {"three counts off, one by two",
       [](auto& s) {
         s.colleges[1].count -= 1;
         s.colleges[8].count += 2;
         s.colleges[16].count += 1;
       }},
      {"counts off in two colleges side by side",
       [](auto& s) {
         s.colleges[4].count += 1;
         s.colleges[5].count -= 1;
       }},
      {"a department added in one college, a count off in another",
       [](auto& s) {
         add_department(s, 3, "New department");
         s.colleges[11].count += 1;
       }},
      {"a department removed, its count left as it was",
       [](auto& s) { remove_department(s, 6, 0); }},
      {"two departments added to one college, one removed from another",
       [](auto& s) {
         add_department(s, 1, "5G\xB3\x71\xB0\x54\xBE\xC7\xB5\x7B");  // 5G通訊學程
         add_department(s, 1, "3D\xA6\x43\xA6\x4C\xBE\xC7\xA8\x74");  // 3D列印學系
         remove_department(s, 14, 2);
       }},
      {"a college added, the college count left as it was",
       [](auto& s) { add_college(s, 8, HandEditedSchool::new_college("New college", 3)); }},
      {"a college removed, the college count left as it was",
       [](auto& s) { remove_college(s, 12); }},
      {"a college added at the end and a count off",
       [](auto& s) {
         add_college(s, 20, HandEditedSchool::new_college("New college", 2));
         s.colleges[5].count -= 1;
       }},
      {"a college removed and a department added elsewhere",
       [](auto& s) {
         remove_college(s, 2);
         add_department(s, 9, "New department");
       }},
      {"a blank first line", [](auto& s) { s.blank_first = true; }},
      {"a blank line before a college name", [](auto& s) { s.colleges[6].blank_before = true; }},
      {"a blank line among departments, and a count off",
       [](auto& s) {
         s.colleges[11].blanks_before.push_back(1);
         s.colleges[4].count += 1;
       }},
      {"blank lines first, before a college and among departments",
       [](auto& s) {
         s.blank_first = true;
         s.colleges[0].blank_before = true;
         s.colleges[8].blanks_before.push_back(0);
         s.colleges[19].blanks_before.push_back(s.colleges[19].departments.size() - 1);
       }},
      {"the last college's count too large", [](auto& s) { s.colleges[19].count += 3; }},
      {"every kind at once",
       [](auto& s) {
         s.blank_first = true;
         s.colleges[1].count += 1;
         add_department(s, 4, "New department");
         s.colleges[10].blank_before = true;
         remove_department(s, 13, 0);
         s.colleges[18].count -= 1;
         add_college(s, 16, HandEditedSchool::new_college("New college", 4));
         remove_college(s, 7);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HandEditedSchool edited = school;
    c.edit(edited);
    const Lines file = edited.lines();
    const Expected expected = expected_of(edited);
    ASSERT_GE(expected.fixes.size(), 1u);
    const Checked checked = check_lines(file);
    EXPECT_EQ(checked.findings, expected.findings);
    EXPECT_EQ(checked.summary, std::to_string(expected.findings.size()) +
                                   (expected.findings.size() == 1 ? " error" : " errors") +
                                   ", 0 warnings; the listing would not show what the file means");
    EXPECT_EQ(fix_texts(checked.fixes), fix_texts(expected.fixes));
    EXPECT_TRUE(checked.fixes_complete);
    EXPECT_EQ(apply_fixes(file, checked.fixes), edited.intended());
    // In Chinese, the same lines and kinds, the kinds in Chinese (in Big5):
    // 錯誤： and 警告：.
    const Checked chinese = check_lines(file, Language::kChinese);
    ASSERT_EQ(chinese.findings.size(), checked.findings.size());
    for (std::size_t i = 0; i < chinese.findings.size(); ++i) {
      const std::string& english = checked.findings[i];
      const std::string line = english.substr(0, english.find(": ") + 2);
      const bool error = english.compare(line.size(), 6, "error:") == 0;
      const std::string kind = error ? "\xBF\xF9\xBB\x7E\xA1\x47" : "\xC4\xB5\xA7\x69\xA1\x47";
      EXPECT_EQ(chinese.findings[i].substr(0, line.size() + kind.size()), line + kind);
    }
  }
}

TEST(CountCheckTest, ChangesPastTheRoomOfTheListAreToldAndTheListSaysItIsNotComplete) {
  // 5,000 colleges of one department each; every other one but the last has
  // a second department that its count does not say: 2,499 counts to write,
  // more than the list of changes holds.
  Lines lines = {"S", "5000"};
  std::vector<LineFix> expected;
  for (int c = 1; c <= 5000; ++c) {
    lines.push_back("C");
    lines.push_back("1");
    lines.push_back("D");
    if (c % 2 == 1 || c == 5000) continue;
    expected.push_back(
        {LineFix::Kind::kWriteCount, static_cast<std::int64_t>(lines.size() - 1), 2});
    lines.push_back("D");
  }
  const Checked checked = check_lines(lines);
  EXPECT_EQ(checked.summary,
            "2499 errors, 0 warnings; the listing would not show what the file means; 2449 more"
            " not shown: mend these and check again");
  ASSERT_EQ(checked.findings.size(), 50u);
  const std::string fiftieth = std::to_string(expected[49].line);
  EXPECT_EQ(checked.findings[49], fiftieth + ": error: line " + fiftieth +
                                      " says 1 department, but 2 department names follow; write 2");
  EXPECT_FALSE(checked.fixes_complete);
  ASSERT_EQ(checked.fixes.size(), LineFixes::kMaxFixes);
  expected.resize(LineFixes::kMaxFixes);
  EXPECT_EQ(fix_texts(checked.fixes), fix_texts(expected));
}

// Edits a clerk might make, at random: counts mistyped, departments and
// colleges added or removed without their counts, blank lines.
std::string edit_at_random(HandEditedSchool& s, std::mt19937& random) {
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  // Not the last college: departments added there may be notes.
  const auto c = static_cast<std::size_t>(pick(0, static_cast<int>(s.colleges.size()) - 2));
  const std::string at = std::to_string(c);
  switch (pick(0, 6)) {
    case 0: {
      const int off = pick(0, 1) == 0 ? -pick(1, 2) : pick(1, 2);
      if (s.colleges[c].count + off < 0) return "";
      s.colleges[c].count += off;
      return " count of " + at + (off < 0 ? " " : " +") + std::to_string(off);
    }
    case 1:
      add_department(s, c, "New department");
      return " department added to " + at;
    case 2:
      if (s.colleges[c].departments.size() < 2) return "";
      remove_department(s, c, 0);
      return " department removed from " + at;
    case 3:
      add_college(s, c, HandEditedSchool::new_college("New college", pick(1, 5)));
      return " college added before " + at;
    case 4:
      remove_college(s, c);
      return " college " + at + " removed";
    case 5:
      s.colleges[c].blank_before = true;
      return " blank line before college " + at;
    default:
      s.colleges[c].blanks_before.push_back(0);
      return " blank line before the first department of " + at;
  }
}

TEST(CountCheckTest, RandomHandEditsAreUndoneByNoMoreChangesThanWereMade) {
  // Edits may undo each other (a department removed where a blank line
  // came in reads as an empty department), so the check may find fewer
  // changes than were made; never more, and the file it makes is clean.
  const HandEditedSchool school = HandEditedSchool::make();
  int as_made = 0;
  constexpr unsigned kFiles = 300;
  for (unsigned seed = 0; seed < kFiles; ++seed) {
    std::mt19937 random(seed);
    HandEditedSchool edited = school;
    std::string edits;
    for (int e = std::uniform_int_distribution<int>(1, 6)(random); e > 0; --e) {
      edits += edit_at_random(edited, random);
    }
    SCOPED_TRACE("seed " + std::to_string(seed) + ":" + edits);
    const Lines file = edited.lines();
    const Expected expected = expected_of(edited);
    const Checked checked = check_lines(file);
    EXPECT_LE(checked.fixes.size(), expected.fixes.size());
    const Checked fixed = check_lines(apply_fixes(file, checked.fixes));
    EXPECT_TRUE(fixed.summary.rfind("no problems found", 0) == 0 ||
                fixed.summary.rfind("0 errors", 0) == 0)
        << fixed.summary;
    as_made += fix_texts(checked.fixes) == fix_texts(expected.fixes) ? 1 : 0;
  }
  EXPECT_GT(as_made, static_cast<int>(kFiles * 9 / 10));
}

TEST(CountCheckTest, WhereTheWalkFindsNothingACountOffExplainsTheDiagnosisAddsNothing) {
  // Schools as clerks leave them but for their counts: names that start
  // with digits or are numbers, in either width, numerals, a "?", blanks
  // around names, a name too long, a blank line, notes after the end, a
  // count with a comment. Where the check without the diagnosis says it
  // needs none, the check with it finds exactly the same.
  const std::string odd_names[] = {
      "5G\xB3\x71\xB0\x54", "3", "\xA2\xB2", "\xA4\x54", "\xA4\xA4?",        " D",         "D ",
      std::string(50, 'n'), "",  "-1",       "+",        "\xA1\x40\xA2\xB0", "12 \xAD\xD3"};
  int needed = 0;
  int not_needed = 0;
  for (unsigned seed = 0; seed < 400; ++seed) {
    std::mt19937 random(seed);
    const auto pick = [&](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    Lines file = {"S"};
    const int colleges = pick(1, 4);
    file.push_back(std::to_string(colleges));
    // A letter and a number ("C2"), built so as not to trip a false
    // warning of the compiler's about std::string's operator+.
    const auto named = [](char letter, int number) {
      std::string name(1, letter);
      name += std::to_string(number);
      return name;
    };
    for (int c = 0; c < colleges; ++c) {
      file.push_back(named('C', c));
      const int departments = pick(0, 3);
      std::string count = std::to_string(departments);
      if (pick(0, 5) == 0) count += " \xAD\xD3";
      file.push_back(count);
      for (int d = 0; d < departments; ++d) file.push_back(named('D', d));
    }
    if (pick(0, 3) == 0) file.push_back("\xB3\xC6\xB5\xF9");
    for (int odd = pick(0, 2); odd > 0; --odd) {
      const std::size_t at = static_cast<std::size_t>(pick(0, static_cast<int>(file.size()) - 1));
      file[at] = odd_names[pick(0, static_cast<int>(std::size(odd_names)) - 1)];
    }
    SCOPED_TRACE("seed " + std::to_string(seed));
    bool needs = true;
    const Checked without = check_lines(file, Language::kEnglish, false, &needs);
    (needs ? needed : not_needed) += 1;
    if (needs) continue;
    const Checked with = check_lines(file);
    EXPECT_EQ(without.findings, with.findings);
    EXPECT_EQ(without.summary, with.summary);
    EXPECT_TRUE(with.fixes.empty());
  }
  // Both ways are taken often.
  EXPECT_GT(needed, 40);
  EXPECT_GT(not_needed, 40);
}

TEST(CountCheckTest, OfReadingsThatWeighTheSameTheOneTheOrderPrefersIsTold) {
  // Each file has two readings of the same weight, told apart by one rule of
  // the order: the one chosen takes fewer counts without a number, fewer
  // numbers as names, fewer numbers followed by text as counts.
  const struct {
    const char* rule;
    Lines file;
    Lines findings;
  } cases[] = {
      {"fewer counts without a number",
       {"S", "3", "C0", "2", "D00", "D01", "C1", "1", "1 \xAD\xD3", "D10"},
       {"2: error: line 2 says 3 colleges, but only 2 colleges follow; write 2",
        "4: error: line 4 says 2 departments, but 3 department names follow; write 3"}},
      {"fewer numbers read as names",
       {"S", "2", "x", "0", "C1", "2", "D10", "2", "D11", "D12"},
       {"2: error: line 2 says 2 colleges, but 3 colleges follow; write 3",
        "6: error: line 6 says 2 departments, but only 0 department names follow; write 0"}},
      {"fewer numbers followed by text read as counts",
       {"S", "3", "C0", "0", "C1", "2", "D10", "D11", "C2", "1 \xAD\xD3", "3", "D20", "D21", "D22"},
       {"6: error: line 6 says 2 departments, but 3 department names follow; write 3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(check_lines(c.file).findings, c.findings);
  }
}

}  // namespace
}  // namespace orglist
