// Finds the one count that, written otherwise, makes the whole file read as
// it was meant: a department added without raising its college's count puts
// every later line one place off, and the walk only stumbles lines later,
// where a name stands for a count. The check notes the shape of each line as
// it reads it (a number, a name or blank), and the record weighs the changes
// on those shapes as they pass, since the file may come from a pipe and
// cannot be read again.
//
// A line is a count only where a reading of the file makes it one: where the
// counts as written call for a name, a line is a name whatever its first
// characters ("5G通訊學程", "3D列印學系"). The record follows the counts as
// written, and beside that reading, from each line where a name stands
// before a line that reads as a number, the reading that takes them for the
// next college's name and count. A reading that meets the end of the file at
// the end of a college explains the file, with the one count before it
// changed to the number of names between them. Readings that reach the same
// place in the same state go on as one, so memory stays the same whatever
// the number of counts. Where several readings explain the file, the one
// that takes the fewest numbers followed by text for counts wins, then the
// one that changes the earliest count.
#ifndef ORGLIST_CHECK_COUNT_DIAGNOSIS_H_
#define ORGLIST_CHECK_COUNT_DIAGNOSIS_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "organisation/organisation_reader.h"
#include "organisation/walk.h"

namespace orglist {

enum class LineShape : unsigned char {
  kBlank,
  kName,
  kNumber,          // a number alone
  kNumberThenText,  // a number, then text: a count with a comment, or a name such as 5G通訊學程
};

inline bool is_number(LineShape shape) {
  return shape == LineShape::kNumber || shape == LineShape::kNumberThenText;
}

// How a line reads to the walk where a count is due: blank, a number (alone
// or before text), or a name. `value` and `in_range` tell the number, when it
// is one.
LineShape shape_of(const unsigned char* bytes, std::size_t size, Count& value, bool& in_range);

struct CountDiagnosis {
  enum class Fix : unsigned char {
    kNone,         // no single change explains the file
    kCount,        // the count at `line` should read `follow`
    kRemoveBlank,  // the blank line at `line` should go
    // Names alone follow the last department the counts call for, from line
    // `first_left` on, `lines_left` of them up to the last that is not blank:
    // notes, or departments the count at `line` missed (then `follow`).
    kNamesAfterEnd,
  };
  Fix fix = Fix::kNone;
  Level level = Level::kDepartment;  // of the count
  std::int64_t line = 0;             // where the fix is made: the count, or the blank line
  std::int64_t count_line = 0;       // the count whose names are off
  Count says = 0;
  std::int64_t follow = 0;
  // kCount and kRemoveBlank of a department count: the line of the next
  // college's name once the fix is made.
  std::int64_t next_college = 0;
  std::int64_t first_left = 0;
  std::int64_t lines_left = 0;
};

// What a blank line, or a number with text after it, is once the fix found
// is made.
enum class LineRead : unsigned char {
  kAsWalked,        // what the walk read it as: the fix changes nothing before it
  kBeforeCount,     // a blank line before a count, or at the end: not a name
  kCollegeName,     // a college's name (empty, when the line is blank)
  kDepartmentName,  // a department's name (empty, when the line is blank)
  kCount,           // a count, with text after the number
};

class CountRecord {
 public:
  CountRecord();
  ~CountRecord();
  CountRecord(const CountRecord&) = delete;
  CountRecord& operator=(const CountRecord&) = delete;

  // Notes the shape of line `line`. Lines are noted in increasing order; a
  // line noted again is ignored, and lines skipped are blank (the reader
  // passes over blank lines where a count is due). Line 1 is the school's.
  void note(std::int64_t line, LineShape shape, Count value = 0, bool in_range = true);

  // The single change that makes every count meet what stands under it,
  // once every line of the file has been noted.
  CountDiagnosis diagnose() const;

  // What line `line`, blank or a number with text after it, reads as once
  // `fix`, which diagnose() gave, is made.
  LineRead line_read_as(std::int64_t line, const CountDiagnosis& fix) const;

 private:
  struct Reading;
  struct Counted;

  void step_all(std::int64_t line, LineShape shape, Count value, bool in_range);
  void start_reading_at(std::int64_t name_line);
  void merge_readings();
  CountDiagnosis fix_after_end(std::int64_t said) const;
  CountDiagnosis fix_inside(std::int64_t said, std::int64_t& texted) const;
  const Reading* explaining(const CountDiagnosis& fix) const;

  std::unique_ptr<Reading> as_written_;
  std::unique_ptr<Reading[]> others_;
  std::size_t others_size_ = 0;
  bool overflowed_ = false;

  std::int64_t last_line_ = 1;
  std::int64_t blanks_ = 0;  // blank lines noted so far
  // The last line that was not blank, and what stood before it.
  std::int64_t last_name_line_ = 0;
  std::int64_t blanks_before_last_name_ = 0;
  bool last_name_read_as_college_ = false;

  // The lines after the last one the counts as written call for.
  std::int64_t walk_end_line_ = 0;  // 0 while the counts call for more
  std::int64_t first_left_ = 0;
  std::int64_t last_left_ = 0;  // not blank
  bool blank_among_left_ = false;
  bool number_among_left_ = false;
};

}  // namespace orglist

#endif  // ORGLIST_CHECK_COUNT_DIAGNOSIS_H_
