// One reading of the organisation file by the count diagnosis
// (count_diagnosis.h): which line is a count and which a name, as far as
// the file has been read, and what it changes to read it so. A reading takes
// the file one line at a time, and each way it may read a line goes on as a
// reading of its own: a count as it is written or as the names after it call
// for, a blank line as an empty name or removed, the names after a college
// as the next college or as lines after the end.
//
// A reading may read a line as a department only where the counts, as
// written or as changed, call for a name: a number alone, or one set apart
// from the text after it as a count with a comment ("3 個學系"), is a
// department only under a count as written, and a line that starts with
// digits ("5G通訊學程") is a name wherever a name is due.
#ifndef ORGLIST_CHECK_COUNT_READING_H_
#define ORGLIST_CHECK_COUNT_READING_H_

#include <cstddef>
#include <cstdint>

#include "check/change_tree.h"
#include "check/count_score.h"
#include "check/line_shape.h"

namespace orglist {

struct Reading {
  enum class Expect : unsigned char {
    kSchoolName,
    kCollegeCount,
    kCollegeName,  // or the end: a college is over, or the college count just read
    kDepartmentCount,
    kDepartmentName,   // `left` more, as the count as written calls for
    kDepartmentsFree,  // as many as follow before the next college: the count is changed
    kEnded,            // the organisation is over; lines after it are notes
  };
  enum class Colleges : unsigned char {
    kAsWritten,  // as many as the college count says, or it is changed at the end
    kOver,       // more than it says: it is changed
    kUncounted,  // the college count is no number
  };

  Expect expect = Expect::kSchoolName;
  Colleges colleges_mode = Colleges::kAsWritten;
  std::int64_t left = 0;
  std::int64_t colleges = 0;  // read to their end
  Count colleges_said = 0;
  std::int64_t colleges_line = 0;
  bool colleges_full_width = false;  // the college count is typed in full-width digits
  // The department count of the college being read, or of the last one.
  std::int64_t count_line = 0;
  Count count_says = 0;
  std::int64_t count_value = 0;  // how many departments it calls for, once read or changed
  bool count_unreadable = false;
  bool count_full_width = false;
  std::int64_t names = 0;  // kDepartmentsFree: the departments so far
  // The last line that the last count changed called for, as written.
  std::int64_t called_for_until = 0;
  std::int64_t kept_counts = 0;  // counts read as written
  std::int64_t blank_lines_removed = 0;
  Score score;
  std::int32_t change = ChangeTree::kNone;  // the last change made, held
  // kEnded: where it ended, and the lines after it that are not blank.
  std::int64_t ended_at = 0;
  std::int64_t first_left = 0;
  std::int64_t last_left = 0;
  bool notes_after_end = true;  // lines after the end may be more than blank
  bool blank_among_left = false;
  bool number_among_left = false;

  std::int64_t colleges_called_for() const { return colleges_said > 0 ? colleges_said : 0; }
  // Whether the college count is to be written anew, once the reading ends.
  bool changes_college_count() const {
    return colleges_mode == Colleges::kOver ||
           (colleges_mode == Colleges::kAsWritten && colleges != colleges_called_for());
  }
};

// Where the ways of reading a line go, each holding its change.
class ReadingSink {
 public:
  virtual ~ReadingSink() = default;
  virtual void take(Reading& reading) = 0;
};

// Gives `sink` every way that each of the `count` readings at `readings`,
// which the caller holds, may read `line`, the next line of the file, but
// for ways that would weigh more than `heaviest`; lets go of the readings.
void read_line(const Reading* readings, std::size_t count, const NotedLine& line,
               std::int64_t heaviest, ChangeTree& tree, ReadingSink& sink);

// Ends `reading` at the end of the file: false, letting go of it, where it
// has not read a whole organisation.
bool read_end(Reading& reading, ChangeTree& tree);

}  // namespace orglist

#endif  // ORGLIST_CHECK_COUNT_READING_H_
