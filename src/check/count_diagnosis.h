// Finds the counts that, written otherwise, make the whole file read as it
// was meant: a department added without raising its college's count puts
// every later line one place off, and the walk only stumbles lines later,
// where a name stands for a count. The check notes each line as it reads it
// (line_shape.h), and the record weighs the ways of reading the file as the
// lines pass, since the file may come from a pipe and cannot be read again.
//
// Each reading (count_reading.h) reads the lines from the first on, and
// parts in two wherever a line may be read two ways: a count as written or
// as many as the names after it, a blank line as an empty name or removed,
// a college's end as the end of the organisation or not. Readings that reach
// the same place in the same state go on as one, the better kept; those that
// need many more changes than the best are let go. So memory stays the same
// whatever the number of counts, and changes that every reading made are
// set down as they are agreed (change_tree.h).
//
// Of the readings that read the whole file, the one that weighs least
// explains it, ties broken as count_score.h says (a change weighs one, and
// so does a number alone read as a name, and lines after the end, which may
// be names a count missed); of readings alike by that, the one whose first
// change is the earliest (count_reading.h). An explanation that changes
// more counts than it leaves as written is no explanation.
#ifndef ORGLIST_CHECK_COUNT_DIAGNOSIS_H_
#define ORGLIST_CHECK_COUNT_DIAGNOSIS_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "check/change_tree.h"
#include "check/count_explanation.h"
#include "check/count_reading.h"
#include "check/line_shape.h"

namespace orglist {

class CountDiagnosis {
 public:
  CountDiagnosis();
  ~CountDiagnosis();
  CountDiagnosis(const CountDiagnosis&) = delete;
  CountDiagnosis& operator=(const CountDiagnosis&) = delete;

  // Notes the next line of the file. Lines are noted in increasing order
  // from 1; a line noted again is ignored, and lines skipped are blank (the
  // reader passes over blank lines where a count is due).
  void note(const NotedLine& line);

  // The explanation gives only the changes after line `line`
  // (CountExplanation::keep_fixes_after). Before the first line is noted.
  void keep_fixes_after(std::int64_t line) { explanation_->keep_fixes_after(line); }

  // Once every line of the file is noted: what explains it, or null where
  // no reading does. Called once.
  const CountExplanation* explain();

 private:
  class Next;

  void read(const NotedLine& line);
  void keep_best();
  void commit_agreed();
  void make_room();
  bool better(const Reading& a, const Reading& b, bool at_end) const;

  std::unique_ptr<ChangeTree> tree_;
  std::unique_ptr<CountExplanation> explanation_;
  std::unique_ptr<Reading[]> readings_;
  std::size_t size_ = 0;
  std::unique_ptr<Reading[]> next_;
  std::size_t next_size_ = 0;
  std::unique_ptr<std::int32_t[]> slots_;       // of next_, by state
  std::unique_ptr<std::int32_t[]> used_slots_;  // by next_
  // Readings of next_ that go on alike but for the colleges read: the two
  // best of each group.
  struct Group {
    std::size_t best;
    std::size_t second;  // `best` while there is none
  };
  std::unique_ptr<Group[]> groups_;
  std::unique_ptr<std::size_t[]> group_of_;  // by next_
  std::int64_t heaviest_ = 0;                // that a reading of the next line may weigh
  std::int64_t last_line_ = 0;
};

}  // namespace orglist

#endif  // ORGLIST_CHECK_COUNT_DIAGNOSIS_H_
