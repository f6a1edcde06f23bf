// Small schools as a clerk edits them by hand, each with two to four
// mistakes of different kinds in different colleges, saved as Big5, as UTF-8
// with CR LF and as UTF-8 with LF: --check tells an error at each mistake
// and nowhere else, and a warning at each "?" and at a note after the end;
// --fix leaves exactly the intended bytes, and says errors remain only where
// a character remains that it cannot mend.
//
// ORGLIST_PROGRAM, ORGLIST_LAUNCHER and ORGLIST_TARGET=windows mean what they
// mean for the other end-to-end cases.
#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "program_run.h"
#include "program_under_test.h"

namespace {

namespace fs = std::filesystem;
using orglist::testing::launcher_words;
using orglist::testing::read_file;
using orglist::testing::Result;

enum class Mistake {
  kCountOff,           // a department count that says another number
  kDepartmentAdded,    // a department written in, its count left as it was
  kDepartmentRemoved,  // a department taken out, its count left as it was
  kFullWidthCount,     // a count typed with a Chinese input method on
  kBlankBeforeCollege,
  kQuestionMark,  // a character of a name lost to "?"
  kSimplified,    // a character of a name that Big5 lacks (UTF-8 only)
};

const char* const kColleges[] = {"文學院",   "理學院", "工學院", "管理學院",
                                 "海洋學院", "醫學院", "法學院", "農學院"};
const char* const kDepartments[] = {
    "中文學系",     "歷史學系",   "哲學系",       "數學系",   "物理學系",     "化學系",
    "機械工程學系", "電機系",     "土木系",       "會計學系", "財務金融系",   "企業管理學系",
    "海洋生物學系", "航運管理系", "護理學系",     "藥學系",   "法律學系",     "政治學系",
    "農藝學系",     "園藝學系",   "外國語文學系", "地質學系", "資訊工程學系", "統計學系"};
// Traditional characters of the names above and the simplified ones that
// Big5 lacks.
const std::pair<const char*, const char*> kSimplifiedForms[] = {
    {"學", "学"}, {"數", "数"}, {"電", "电"}, {"機", "机"}, {"會", "会"}, {"園", "园"},
    {"藥", "药"}, {"資", "资"}, {"統", "统"}, {"護", "护"}, {"農", "农"}, {"藝", "艺"}};
const char kNote[] = "備註：本表依一一三學年度組織規程修訂";

std::string full_width(int number) {
  static const char* const kDigits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
  std::string digits;
  for (const char c : std::to_string(number)) digits += kDigits[c - '0'];
  return digits;
}

// A line of the file, before and after the fix, and what the check says of it.
struct Line {
  std::string before;
  std::string after;
  bool kept = true;  // the fix leaves the line in the file
  bool error = false;
  bool warning = false;
};

// One school with its mistakes, as lines.
struct School {
  std::string what;  // the mistakes, for the failure message
  std::vector<Line> lines;
  bool note = false;
  int last_count_line = 0;
  bool character_left = false;  // an error the fix cannot mend
};

School make_school(std::mt19937& random, bool utf8) {
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  std::vector<int> departments(static_cast<std::size_t>(pick(3, 6)));
  for (int& d : departments) d = pick(1, 6);
  School school;
  school.note = pick(0, 2) == 0;
  // Two to four mistakes, each in a college of its own.
  std::vector<Mistake> kinds = {Mistake::kCountOff,           Mistake::kDepartmentAdded,
                                Mistake::kDepartmentRemoved,  Mistake::kFullWidthCount,
                                Mistake::kBlankBeforeCollege, Mistake::kQuestionMark};
  if (utf8) kinds.push_back(Mistake::kSimplified);
  std::shuffle(kinds.begin(), kinds.end(), random);
  const std::size_t count =
      std::min<std::size_t>(static_cast<std::size_t>(pick(2, 4)), departments.size());
  std::vector<std::size_t> colleges(departments.size());
  for (std::size_t i = 0; i < colleges.size(); ++i) colleges[i] = i;
  std::shuffle(colleges.begin(), colleges.end(), random);
  std::vector<Mistake> mistake_of(departments.size(), Mistake::kQuestionMark);
  std::vector<bool> has_mistake(departments.size(), false);
  const std::size_t last = departments.size() - 1;
  for (std::size_t i = 0; i < count; ++i) {
    Mistake m = kinds[i];
    const bool counts = m == Mistake::kCountOff || m == Mistake::kDepartmentAdded ||
                        m == Mistake::kDepartmentRemoved;
    // A note after a last college whose count is off may be one of its
    // departments: no one can tell which, so the table asks neither.
    if (counts && school.note && colleges[i] == last) m = Mistake::kFullWidthCount;
    // So may a department added to the last college, without a note: the
    // last college's count only calls for more than follow.
    if (m == Mistake::kDepartmentAdded && colleges[i] == last) m = Mistake::kDepartmentRemoved;
    // So may a blank line after a college whose count calls for more
    // departments than follow: an empty department, or a line to remove.
    if (counts && colleges[i] < last && has_mistake[colleges[i] + 1] &&
        mistake_of[colleges[i] + 1] == Mistake::kBlankBeforeCollege) {
      m = Mistake::kFullWidthCount;
    }
    if (m == Mistake::kBlankBeforeCollege && colleges[i] > 0 && has_mistake[colleges[i] - 1]) {
      const Mistake before = mistake_of[colleges[i] - 1];
      if (before == Mistake::kCountOff || before == Mistake::kDepartmentAdded ||
          before == Mistake::kDepartmentRemoved) {
        m = Mistake::kQuestionMark;
      }
    }
    mistake_of[colleges[i]] = m;
    has_mistake[colleges[i]] = true;
  }

  const auto add = [&](const std::string& before, const std::string& after) {
    school.lines.push_back({before, after});
    return &school.lines.back();
  };
  add("國立山海大學", "國立山海大學");
  add(std::to_string(departments.size()), std::to_string(departments.size()));
  int next_department = pick(0, 23);
  const auto department_name = [&] {
    next_department = (next_department + 1) % 24;
    return std::string(kDepartments[next_department]);
  };
  for (std::size_t c = 0; c < departments.size(); ++c) {
    const Mistake m = mistake_of[c];
    const bool mistaken = has_mistake[c];
    const std::string college = kColleges[c];
    if (mistaken) school.what += std::to_string(static_cast<int>(m)) + " ";
    if (mistaken && m == Mistake::kBlankBeforeCollege) {
      Line* blank = add("", "");
      blank->kept = false;
      blank->error = true;
    }
    add(college, college);
    int written = departments[c];  // what the count says
    int listed = departments[c];   // the departments that follow
    if (mistaken && m == Mistake::kCountOff) {
      const bool lower = listed > 1 && c != last && pick(0, 1) == 0;
      written = listed + (lower ? -1 : pick(1, 2));
    }
    if (mistaken && m == Mistake::kDepartmentAdded) ++listed;
    if (mistaken && m == Mistake::kDepartmentRemoved) --listed;
    const bool wide = mistaken && m == Mistake::kFullWidthCount;
    Line* count = add(wide ? full_width(written) : std::to_string(written), std::to_string(listed));
    count->error = wide || written != listed;
    school.last_count_line = static_cast<int>(school.lines.size());
    for (int d = 0; d < listed; ++d) {
      std::string name = department_name();
      Line* line = add(name, name);
      if (d != listed - 1 || !mistaken) continue;
      if (m == Mistake::kQuestionMark) {
        // A character of the name, lost: its first.
        std::string lost(1, '?');
        lost.append(name, 3, std::string::npos);
        line->before = line->after = lost;
        line->warning = true;
      } else if (m == Mistake::kSimplified) {
        for (const auto& [traditional, simplified] : kSimplifiedForms) {
          const std::size_t at = name.find(traditional);
          if (at == std::string::npos) continue;
          name.replace(at, 3, simplified);
          line->before = line->after = name;
          line->error = true;
          school.character_left = true;
          break;
        }
      }
    }
  }
  if (school.note) add(kNote, kNote);
  return school;
}

// UTF-8 text as Big5, as code page 950 writes it.
std::string big5(const std::string& utf8) {
  const iconv_t to_big5 = ::iconv_open("BIG5", "UTF-8");
  EXPECT_NE(to_big5, reinterpret_cast<iconv_t>(-1));
  std::string out(utf8.size() * 2, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size();
  char* at = out.data();
  std::size_t out_left = out.size();
  EXPECT_NE(::iconv(to_big5, &in, &in_left, &at, &out_left), static_cast<std::size_t>(-1)) << utf8;
  ::iconv_close(to_big5);
  out.resize(out.size() - out_left);
  return out;
}

struct Saved {
  const char* name;
  bool big5;
  const char* line_end;
};

std::string file_of(const School& school, const Saved& saved, bool fixed) {
  std::string text;
  for (const Line& line : school.lines) {
    if (fixed && !line.kept) continue;
    text += (fixed ? line.after : line.before) + saved.line_end;
  }
  return saved.big5 ? big5(text) : text;
}

// The lines of the findings of `severity` ("error" or "warning") in a
// report of zirk1.txt.
std::multiset<int> lines_told(const std::string& report, const std::string& severity) {
  std::multiset<int> lines;
  const std::string start = "zirk1.txt:";
  for (std::size_t at = report.find(start); at != std::string::npos;
       at = report.find(start, at + 1)) {
    if (at > 0 && report[at - 1] != '\n') continue;
    const std::size_t colon = report.find(':', at + start.size());
    if (colon == std::string::npos || colon == at + start.size()) continue;
    const std::string number = report.substr(at + start.size(), colon - at - start.size());
    if (number.find_first_not_of("0123456789") != std::string::npos) continue;
    if (report.compare(colon, severity.size() + 3, ": " + severity + ":") == 0) {
      lines.insert(std::stoi(number));
    }
  }
  return lines;
}

class ClerkFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* program = std::getenv("ORGLIST_PROGRAM");
    ASSERT_NE(program, nullptr) << "ORGLIST_PROGRAM is not set";
    program_ = fs::absolute(program);
    char folder[] = "/tmp/orglist-clerk-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    dir_ = folder;
    char aside[] = "/tmp/orglist-clerk-aside-XXXXXX";
    ASSERT_NE(::mkdtemp(aside), nullptr);
    aside_ = aside;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    fs::remove_all(aside_, ignored);
  }

  Result run(const std::string& option) {
    std::vector<std::string> words = launcher_words();
    words.push_back(program_.string());
    words.push_back(option);
    words.push_back("zirk1.txt");
    return orglist::testing::run_in(dir_, aside_, words, {});
  }

  fs::path program_;
  fs::path dir_;
  fs::path aside_;
};

TEST_F(ClerkFileTest, EveryMistakeIsToldAtItsLineAndTheFixMendsWhatItCan) {
  const Saved kSaved[] = {
      {"Big5, CR LF", true, "\r\n"}, {"UTF-8, CR LF", false, "\r\n"}, {"UTF-8, LF", false, "\n"}};
  std::mt19937 random(20261214);
  constexpr int kSchools = 20;
  for (const Saved& saved : kSaved) {
    for (int n = 0; n < kSchools; ++n) {
      const School school = make_school(random, !saved.big5);
      SCOPED_TRACE(std::string(saved.name) + ", school " + std::to_string(n) + ", mistakes " +
                   school.what);
      std::multiset<int> errors;
      std::multiset<int> warnings;
      for (std::size_t i = 0; i < school.lines.size(); ++i) {
        const int line = static_cast<int>(i) + 1;
        if (school.lines[i].error) errors.insert(line);
        if (school.lines[i].warning) warnings.insert(line);
      }
      const std::string before = file_of(school, saved, false);
      const std::string after = file_of(school, saved, true);
      std::error_code ignored;
      fs::remove(dir_ / "zirk1.txt.orig", ignored);
      std::ofstream(dir_ / "zirk1.txt", std::ios::binary) << before;

      const Result checked = run("--check");
      EXPECT_EQ(checked.status, 3) << checked.out;
      EXPECT_EQ(lines_told(checked.out, "error"), errors) << checked.out;
      // The note after the end is told at its line, or at the last count,
      // as what may be departments that count missed.
      std::multiset<int> warned = lines_told(checked.out, "warning");
      if (school.note) {
        auto note = warned.find(static_cast<int>(school.lines.size()));
        if (note == warned.end()) note = warned.find(school.last_count_line);
        EXPECT_NE(note, warned.end()) << checked.out;
        if (note != warned.end()) warned.erase(note);
      }
      EXPECT_EQ(warned, warnings) << checked.out;

      const Result fixed = run("--fix");
      EXPECT_EQ(fixed.status, school.character_left ? 3 : 0) << fixed.out;
      EXPECT_EQ(read_file(dir_ / "zirk1.txt"), after) << fixed.out;
      EXPECT_EQ(read_file(dir_ / "zirk1.txt.orig"), before);
    }
  }
}

}  // namespace
