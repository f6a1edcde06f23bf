// One reading of the organisation file by the count diagnosis
// (count_diagnosis.h): which line is a count and which a name, as far as
// the file has been read, and what it changes to read it so. A reading takes
// the file one line at a time, and each way it may read a line goes on as a
// reading of its own: a count as it is written or as the names after it call
// for, a blank line as an empty name or removed, the names after a college
// as the next college or as lines after the end.
//
// A reading may read a line as a department only where the counts, as
// written or as changed, call for a name: a number alone is a department
// only under a count as written, and a line that starts with digits
// ("5G通訊學程") is a name wherever a name is due.
#ifndef ORGLIST_CHECK_COUNT_READING_H_
#define ORGLIST_CHECK_COUNT_READING_H_

#include <cstddef>
#include <cstdint>

#include "check/change_tree.h"
#include "check/line_shape.h"

namespace orglist {

// How well a reading explains the file: the lower its weight, the better.
// Each change weighs one, and so does each line read against its look:
// a number alone read as a name, a number followed by text read as a count
// where a count as written, now changed, called for a name, or read as a
// count to be written anew ("5G通訊學程" stays a name), a blank line read as
// an empty name that no count as written calls for. Lines after the end weigh one, all together, as
// they may be names that a count missed. Of readings of the same weight, the better takes fewer
// counts without a number, then fewer numbers alone as names, then fewer numbers followed by text
// as counts, then has fewer empty names, then fewer changes, then fewer notes.
struct Score {
  std::int64_t changes = 0;     // counts to write, blank lines to remove, counts without a number
  std::int64_t unreadable = 0;  // of them, counts without a number, which no one change mends
  std::int64_t numbers_as_names = 0;  // numbers alone read as names
  std::int64_t texted_counts = 0;     // numbers followed by text read as counts
  std::int64_t empty_names = 0;       // blank lines read as names
  std::int64_t notes = 0;             // lines after the end that are not blank
  std::int64_t against_counts = 0;    // numbers with text and empty names no count calls for

  std::int64_t weight() const {
    return changes + numbers_as_names + against_counts + (notes > 0 ? 1 : 0);
  }
};

// Below zero when `a` is better than `b`, zero when they are alike.
int compare(const Score& a, const Score& b);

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
  // The department count of the college being read, or of the last one.
  std::int64_t count_line = 0;
  Count count_says = 0;
  std::int64_t count_value = 0;  // how many departments it calls for, once read or changed
  bool count_unreadable = false;
  std::int64_t names = 0;  // kDepartmentsFree: the departments so far
  // The last line that the last count changed called for, as written.
  std::int64_t called_for_until = 0;
  std::int64_t kept_counts = 0;  // counts read as written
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
