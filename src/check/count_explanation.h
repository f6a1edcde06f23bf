// What the count diagnosis found to explain the file (count_diagnosis.h):
// every count to write and blank line to remove, every count due where a
// line holds no number, and the lines it reads otherwise than the walk did.
// It takes the changes as the readings agree on them, in order, and holds
// them in fixed room: the first LineFixes::kMaxFixes changes, and the first
// findings by line, the rest only counted.
//
// Applied to the check's findings, it takes back what the walk found once
// it went off (a name where a count was due, names owed at the end), which
// the changes explain, and tells each change at its own line instead.
#ifndef ORGLIST_CHECK_COUNT_EXPLANATION_H_
#define ORGLIST_CHECK_COUNT_EXPLANATION_H_

#include <cstddef>
#include <cstdint>

#include "check/change_tree.h"
#include "check/check_findings.h"
#include "check/line_fixes.h"

namespace orglist {

class CountExplanation {
 public:
  // Adds `change`, the next one on the chain of the reading that explains
  // the file.
  void add(const Change& change);

  // The college count at `line` says `says`; `follow` colleges follow.
  // `full_width`: it is typed in full-width digits.
  void add_college_count(std::int64_t line, Count says, std::int64_t follow, bool full_width);

  // Lines after the end, from `first` on, `span` of them up to the last that
  // is not blank, and `to_end` up to the end of the file. `names_only`: names
  // without blank lines among them, which may be departments that the last
  // count (at `count_line`, calling for `departments`) missed.
  void add_lines_after_end(std::int64_t first, std::int64_t span, std::int64_t to_end,
                           bool names_only, std::int64_t count_line, std::int64_t departments);

  // Gives apply() only the changes after line `line` (LineFixes::start_after),
  // so that its room holds the first of them. Before anything is added.
  void keep_fixes_after(std::int64_t line) { fixes_after_ = line; }

  // Puts the findings in line order, once every change is added.
  void finish();

  // Whether the changes alone make the file read as meant: no count is due
  // where a line holds no number.
  bool certain() const { return unreadable_ == 0; }

  // Takes back from `findings` what the walk found wrong because an earlier
  // count put it off, adds the changes as findings, and, where certain(),
  // gives them to `fixes`. Does nothing where the explanation finds no error
  // while the walk found the file's structure wrong: then the two do not
  // read the file alike, and the walk's findings stand.
  void apply(FindingList& findings, LineFixes& fixes) const;

 private:
  // A line that the walk read otherwise: what to do with its findings.
  struct Amend {
    enum class What : unsigned char {
      kKeepCountFinding,  // a count due where the line holds no number: as the walk told it
      kNotAName,          // a blank line that the walk read as an empty name
      kOtherLevel,        // the same, read as an empty name of `level`
      kNotACount,         // a line that the walk read as a count
    };
    std::int64_t line = 0;
    What what = What::kNotAName;
    Level level = Level::kSchool;
  };
  static constexpr std::size_t kMaxAmends = 64;

  void add_finding(const Finding& finding);
  void add_fix(const LineFix& fix);
  void amend(std::int64_t line, Amend::What what, Level level);
  const Amend* amend_at(std::int64_t line) const;
  bool removes(std::int64_t line) const;

  FindingList findings_;
  std::int64_t errors_ = 0;
  std::int64_t unreadable_ = 0;
  // In line order; past the room, the first fix left out.
  LineFix fixes_[LineFixes::kMaxFixes];
  std::size_t fixes_size_ = 0;
  std::int64_t fixes_after_ = 0;
  bool fixes_overflowed_ = false;
  LineFix first_left_out_{LineFix::Kind::kWriteCount, 0, 0};  // line 0: none
  // The first by line.
  Amend amends_[kMaxAmends];
  std::size_t amends_size_ = 0;
};

}  // namespace orglist

#endif  // ORGLIST_CHECK_COUNT_EXPLANATION_H_
