// Finds the one count that, written otherwise, makes the whole file read as
// it was meant: a department added without raising its college's count puts
// every later line one place off, and the walk only stumbles lines later,
// where a name stands for a count. The check records the shape of the file
// as it reads it (which lines are numbers, names or blank), and tries each
// count changed on that record instead of on the file, which may have been
// read from a pipe and cannot be read again.
//
// The record keeps, per line that reads as a count, its value and how many
// lines stand under it before the next one: a few numbers per count, in a
// list of fixed size. A file with more counts than that is not looked into.
#ifndef ORGLIST_COUNT_DIAGNOSIS_H_
#define ORGLIST_COUNT_DIAGNOSIS_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "organisation_reader.h"
#include "walk.h"

namespace orglist {

enum class LineShape : unsigned char { kBlank, kName, kNumber };

// How a line reads to the walk where a count is due: blank, a number, or a
// name. `value` and `in_range` tell the number, when it is one.
LineShape shape_of(const unsigned char* bytes, std::size_t size, Count& value, bool& in_range);

struct CountDiagnosis {
  enum class Fix : unsigned char {
    kNone,         // no single change explains the file
    kCount,        // the count at `line` should read `follow`
    kRemoveBlank,  // the blank line at `line` should go
  };
  Fix fix = Fix::kNone;
  Level level = Level::kDepartment;  // of the count
  std::int64_t line = 0;
  Count says = 0;
  std::int64_t follow = 0;
};

class CountRecord {
 public:
  // Enough for any school a clerk keeps by hand, at 64 bytes a count.
  static constexpr std::size_t kMaxCounts = 4096;

  CountRecord();

  // Notes the shape of line `line`. Lines are noted in increasing order; a
  // line noted again is ignored, and lines skipped are blank (the reader
  // passes over blank lines where a count is due). Line 1 is the school's.
  void note(std::int64_t line, LineShape shape, Count value = 0, bool in_range = true);

  // The single change that makes every count meet what stands under it.
  CountDiagnosis diagnose() const;

  // What the blank line `line` is, read as the counts mean once `fix` is
  // made: an empty college or department name when it stands among the names
  // under a count, else (kSchool) a blank line before a count, which is fine.
  Level blank_line_read_as(std::int64_t line, const CountDiagnosis& fix) const;

 private:
  struct Counted {
    std::int64_t line = 0;
    Count value = 0;
    bool in_range = true;
    std::int64_t run = 0;  // lines under it up to its last name, blank ones among them
    std::int64_t blanks = 0;
    std::int64_t first_blank_line = 0;
    std::int64_t first_blank_at = 0;  // how many lines under it stand before that blank
    std::int64_t last_name_line = 0;
  };

  std::unique_ptr<Counted[]> counts_;
  std::size_t size_ = 0;
  bool overflowed_ = false;
  bool names_before_first_count_ = false;
  std::int64_t last_line_ = 1;
  // Blank lines since the last name: blank names if a name follows, else
  // blank lines before a count, which the reader passes over.
  std::int64_t pending_blanks_ = 0;
  std::int64_t first_pending_blank_ = 0;
};

}  // namespace orglist

#endif  // ORGLIST_COUNT_DIAGNOSIS_H_
