/*
 * Keeps a compact record of a file's lines and works out from it which single change would make
 * the counts fit. shape_of sorts a line into blank, name or number; note() takes these shapes in
 * line order and adds up the names and blanks under each count. Once the lines are noted,
 * diagnose() compares each total with what its count calls for, and blank_line_read_as() places a
 * blank line under the counts as they stand after that change.
 */
#include "count_diagnosis.h"

#include <algorithm>
#include <limits>

#include "line_scanner.h"

namespace orglist {

LineShape shape_of(const unsigned char* bytes, std::size_t size, Count& value, bool& in_range) {
  if (is_blank(bytes, size)) return LineShape::kBlank;
  std::size_t i = 0;
  while (i < size && (bytes[i] == ' ' || (bytes[i] >= 0x09 && bytes[i] <= 0x0D))) ++i;
  const bool negative = i < size && bytes[i] == '-';
  if (i < size && (bytes[i] == '-' || bytes[i] == '+')) ++i;
  // A sign without a digit after it is a name. `value` and `in_range` are set only for a number.
  if (i == size || bytes[i] < '0' || bytes[i] > '9') return LineShape::kName;
  // Past the range of Count a value is only out of range; the digits may go
  // on for gigabytes.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<Count>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; i < size && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
    // Held at kLimit + 1, the product cannot overflow however many digits follow. With a 32-bit
    // Count, 2147483648 is out of range but -2147483648 is in.
    magnitude = std::min(magnitude * 10 + (bytes[i] - '0'), kLimit + 1);
  }
  in_range = magnitude < kLimit || (negative && magnitude == kLimit);
  value = in_range ? static_cast<Count>(negative ? -magnitude : magnitude) : 0;
  return LineShape::kNumber;
}

CountRecord::CountRecord() : counts_(std::make_unique<Counted[]>(kMaxCounts)) {}

void CountRecord::note(std::int64_t line, LineShape shape, Count value, bool in_range) {
  // last_line_ starts at 1, so the school's name is never recorded.
  if (line <= last_line_) return;
  if (line > last_line_ + 1) {
    if (pending_blanks_ == 0) first_pending_blank_ = last_line_ + 1;
    pending_blanks_ += line - last_line_ - 1;
  }
  last_line_ = line;
  switch (shape) {
    case LineShape::kBlank:
      if (pending_blanks_ == 0) first_pending_blank_ = line;
      ++pending_blanks_;
      return;
    case LineShape::kNumber:
      // Blank lines right before a count belong to no name, so they are left out of the run above.
      pending_blanks_ = 0;
      if (size_ == kMaxCounts) {
        overflowed_ = true;
        return;
      }
      // last_name_line starts as the count's own line, so blanks under a count without names are
      // read as blank lines before the next count.
      counts_[size_++] = Counted{line, value, in_range, 0, 0, 0, 0, line};
      return;
    case LineShape::kName:
      break;
  }
  if (size_ == 0) {
    names_before_first_count_ = true;
    return;
  }
  Counted& count = counts_[size_ - 1];
  if (pending_blanks_ > 0) {
    if (count.blanks == 0) {
      count.first_blank_line = first_pending_blank_;
      // Taken before the blanks are added to `run`: with two names above the first blank it is 2.
      count.first_blank_at = count.run;
    }
    count.blanks += pending_blanks_;
    count.run += pending_blanks_;
    pending_blanks_ = 0;
  }
  ++count.run;
  count.last_name_line = line;
}

Level CountRecord::blank_line_read_as(std::int64_t line, const CountDiagnosis& fix) const {
  const Counted* begin = counts_.get();
  const Counted* after =
      std::upper_bound(begin, begin + size_, line,
                       [](std::int64_t l, const Counted& count) { return l < count.line; });
  // Before the first count, or past the last name under a count, a blank line stands for no name.
  if (after == begin || line >= (after - 1)->last_name_line) return Level::kSchool;
  const Counted& count = *(after - 1);
  if (&count == begin) return Level::kCollege;
  // The lines under a department count: its departments, then a college.
  const bool changed = fix.fix == CountDiagnosis::Fix::kCount && fix.line == count.line;
  const std::int64_t departments =
      changed ? fix.follow : std::int64_t{std::max<Count>(count.value, 0)};
  // Place of the line among those under the count, from 0. Taking out an earlier blank moves it up
  // by one.
  std::int64_t at = line - count.line - 1;
  if (fix.fix == CountDiagnosis::Fix::kRemoveBlank && fix.line > count.line && fix.line < line) {
    --at;
  }
  return at < departments ? Level::kDepartment : Level::kCollege;
}

CountDiagnosis CountRecord::diagnose() const {
  CountDiagnosis none;
  if (overflowed_ || names_before_first_count_ || size_ == 0 || !counts_[0].in_range) return none;
  const Counted& colleges = counts_[0];
  // The first count is for colleges and each later one belongs to a college, so their number is
  // the number of colleges found.
  const auto n = static_cast<std::int64_t>(size_ - 1);  // department counts: colleges found
  const std::int64_t said = std::max<Count>(colleges.value, 0);
  // What stands under department count `k` (from 1): its departments, then
  // the next college's name, save after the last one.
  const auto called_for = [&](std::size_t k, Count value) {
    const std::int64_t departments = std::max<Count>(value, 0);
    return static_cast<std::int64_t>(k) < n ? departments + 1 : departments;
  };
  std::size_t off = 0;
  std::size_t off_count = 0;
  for (std::size_t k = 1; k < size_; ++k) {
    const Counted& count = counts_[k];
    if (!count.in_range) return none;
    if (count.run != called_for(k, count.value)) {
      off = k;
      ++off_count;
    }
  }
  // Only the first college's name may stand between the college count and the next count.
  if (colleges.run != (n > 0 ? 1 : 0)) return none;
  if (n != said) {
    // Changing the college count explains the file only if the department counts all fit. With 3
    // called for and one complete college found, `follow` is 1.
    if (off_count != 0) return none;
    return {CountDiagnosis::Fix::kCount, Level::kCollege, colleges.line, colleges.value, n};
  }
  if (off_count != 1) return none;
  const Counted& count = counts_[off];
  const bool last = static_cast<std::int64_t>(off) == n;
  if (count.blanks == 0) {
    // The last line under a count is the next college's name, save for the last count: D1, D2 and
    // C2 under a count give a run of 3 and `follow` 2.
    const std::int64_t follow = last ? count.run : count.run - 1;
    if (follow < 0) return none;
    return {CountDiagnosis::Fix::kCount, Level::kDepartment, count.line, count.value, follow};
  }
  // A blank name among the departments: without it, the department after it
  // and every later line would stand where the count calls for them.
  if (count.blanks == 1 && count.run - 1 == called_for(off, count.value) &&
      count.first_blank_at < std::max<Count>(count.value, 0)) {
    return {CountDiagnosis::Fix::kRemoveBlank, Level::kDepartment, count.first_blank_line,
            count.value, count.run - 1};
  }
  return none;
}

}  // namespace orglist
