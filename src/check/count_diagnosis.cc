#include "check/count_diagnosis.h"

#include <algorithm>

#include "organisation/count_syntax.h"

namespace orglist {
namespace {

// How many of the last department counts read as written a reading that
// starts later keeps in mind: one of them is the count it would change. The
// reading as written goes off at the count that is off, and seldom reads
// more than a count or two before it stumbles.
constexpr std::size_t kRecentCounts = 8;
// How many blank lines and numbers with text a reading remembers what it
// read as: enough for the findings the walk tells before it stumbles.
constexpr std::size_t kRoles = 32;
// Readings alive at once beside the one as written. Readings that go wrong
// end within a college or two; only a file made to defeat the check keeps
// more alive, and is then not looked into.
constexpr std::size_t kMaxReadings = 64;

}  // namespace

LineShape shape_of(const unsigned char* bytes, std::size_t size, Count& value, bool& in_range) {
  if (is_blank(bytes, size)) return LineShape::kBlank;
  std::size_t i = 0;
  while (i < size && is_blank_byte(bytes[i])) ++i;
  const bool negative = i < size && bytes[i] == '-';
  if (i < size && (bytes[i] == '-' || bytes[i] == '+')) ++i;
  if (i == size || !is_decimal_digit(bytes[i])) return LineShape::kName;
  // The digits may go on for gigabytes.
  CountDigits digits;
  for (; i < size && is_decimal_digit(bytes[i]); ++i) digits.add(bytes[i]);
  in_range = digits.in_range(negative);
  value = in_range ? digits.value(negative) : 0;
  return is_blank(bytes + i, size - i) ? LineShape::kNumber : LineShape::kNumberThenText;
}

// A department count that the reading as written went through.
struct CountRecord::Counted {
  std::int64_t line = 0;
  std::int64_t college = 0;  // the number of its college, from 1
  Count value = 0;
  std::int64_t blanks_before = 0;  // blank lines noted before it
  std::int64_t first_blank = 0;    // the first blank line after it; 0 while there is none
  std::int64_t texted_before = 0;  // counts with text after the number read up to it
};

// One way of reading the lines: which line is a count and which a name.
struct CountRecord::Reading {
  enum class Expect : unsigned char {
    kCollegeCount,
    kCollegeName,
    kDepartmentCount,
    kDepartmentName,
    kLost,  // a line that is not a number where a count is due
  };
  struct Role {
    std::int64_t line;
    LineRead read;
  };

  Expect expect = Expect::kCollegeCount;
  std::int64_t left = 0;           // department names still called for
  std::int64_t colleges = 0;       // colleges read to their end
  std::int64_t texted_counts = 0;  // counts read that have text after the number
  // Whether the file may end here: at the end of a college, or past it with
  // blank lines only, from `tail_start` on (0 when there are none).
  bool may_end = false;
  std::int64_t tail_start = 0;

  // A reading that takes line `start` for a college's name, and the blank
  // lines noted before it. 0 for the reading as written.
  std::int64_t start = 0;
  std::int64_t blanks_before_start = 0;
  // The last department counts read as written, before `start`; the oldest
  // first.
  Counted recent[kRecentCounts];
  std::size_t recent_size = 0;
  Role roles[kRoles];
  std::size_t roles_size = 0;

  // The reading as written only: the college count.
  bool colleges_read = false;
  Count colleges_said = 0;
  std::int64_t colleges_line = 0;

  // The fewest numbers with text that this reading, with the walk's reading
  // before the count it changes, takes for counts.
  std::int64_t least_texted() const {
    return (recent_size > 0 ? recent[0].texted_before : 0) + texted_counts;
  }

  bool same_state(const Reading& other) const {
    return expect == other.expect && left == other.left && may_end == other.may_end;
  }

  // Reads line `line`; says whether it read a department count.
  bool step(std::int64_t line, LineShape shape, Count value, bool in_range) {
    const Expect before = expect;
    const bool blank = shape == LineShape::kBlank;
    bool read_count = false;
    switch (expect) {
      case Expect::kCollegeCount:
      case Expect::kDepartmentCount:
        if (blank) break;  // passed over, as the reader does
        if (!is_number(shape) || !in_range) {
          expect = Expect::kLost;
          break;
        }
        if (shape == LineShape::kNumberThenText) ++texted_counts;
        if (expect == Expect::kCollegeCount) {
          colleges_read = true;
          colleges_said = value;
          colleges_line = line;
          expect = Expect::kCollegeName;
          break;
        }
        read_count = true;
        left = std::max<Count>(value, 0);
        expect = left > 0 ? Expect::kDepartmentName : Expect::kCollegeName;
        colleges += left > 0 ? 0 : 1;
        break;
      case Expect::kCollegeName:
        expect = Expect::kDepartmentCount;
        break;
      case Expect::kDepartmentName:
        if (--left == 0) {
          expect = Expect::kCollegeName;
          ++colleges;
        }
        break;
      case Expect::kLost:
        return false;
    }
    if (blank || shape == LineShape::kNumberThenText) remember(line, before);
    if (blank && may_end && before != Expect::kDepartmentName) {
      if (tail_start == 0) tail_start = line;
    } else {
      tail_start = 0;
      may_end = expect == Expect::kCollegeName;
    }
    return read_count;
  }

  void remember(std::int64_t line, Expect before) {
    if (roles_size == kRoles) return;
    LineRead read = LineRead::kBeforeCount;
    if (expect != before &&
        (before == Expect::kCollegeCount || before == Expect::kDepartmentCount)) {
      read = LineRead::kCount;
    }
    if (before == Expect::kCollegeName) read = LineRead::kCollegeName;
    if (before == Expect::kDepartmentName) read = LineRead::kDepartmentName;
    roles[roles_size++] = {line, read};
  }

  void add_count(const Counted& count) {
    if (recent_size == kRecentCounts) {
      std::copy(recent + 1, recent + kRecentCounts, recent);
      --recent_size;
    }
    recent[recent_size++] = count;
  }
};

CountRecord::CountRecord()
    : as_written_(std::make_unique<Reading>()),
      others_(std::make_unique<Reading[]>(kMaxReadings)) {}

CountRecord::~CountRecord() = default;

void CountRecord::note(std::int64_t line, LineShape shape, Count value, bool in_range) {
  if (line <= last_line_) return;
  for (std::int64_t blank = last_line_ + 1; blank < line; ++blank) {
    step_all(blank, LineShape::kBlank, 0, true);
  }
  last_line_ = line;
  step_all(line, shape, value, in_range);
}

void CountRecord::step_all(std::int64_t line, LineShape shape, Count value, bool in_range) {
  Reading& written = *as_written_;
  const bool blank = shape == LineShape::kBlank;
  if (walk_end_line_ != 0) {
    if (!blank) {
      if (first_left_ == 0) first_left_ = line;
      if (last_left_ != 0 && last_left_ + 1 < line) blank_among_left_ = true;
      if (last_left_ == 0 && walk_end_line_ + 1 < line) blank_among_left_ = true;
      last_left_ = line;
      number_among_left_ = number_among_left_ || is_number(shape);
    }
  }
  // A name, then a number: maybe the next college's name and count, with
  // the department count before them off.
  if (is_number(shape) && last_name_line_ != 0 && !last_name_read_as_college_) {
    start_reading_at(last_name_line_);
  }
  if (!blank) {
    last_name_line_ = line;
    blanks_before_last_name_ = blanks_;
    last_name_read_as_college_ = written.expect == Reading::Expect::kCollegeName;
  } else {
    ++blanks_;
    for (std::size_t i = 0; i < written.recent_size; ++i) {
      if (written.recent[i].first_blank == 0) written.recent[i].first_blank = line;
    }
  }

  const std::int64_t before_colleges = written.colleges;
  const bool before_read = written.colleges_read;
  const std::int64_t college = written.colleges + 1;  // whose count may stand here
  if (written.step(line, shape, value, in_range)) {
    written.add_count({line, college, value, blanks_, 0, written.texted_counts});
  }
  if (walk_end_line_ == 0 && written.colleges_read) {
    const std::int64_t said = std::max<Count>(written.colleges_said, 0);
    const bool reached =
        written.colleges >= said && (written.colleges != before_colleges || !before_read);
    if (reached) walk_end_line_ = line;
  }
  for (std::size_t i = 0; i < others_size_; ++i) others_[i].step(line, shape, value, in_range);
  merge_readings();
}

void CountRecord::start_reading_at(std::int64_t name_line) {
  const Reading& written = *as_written_;
  Reading reading;
  reading.expect = Reading::Expect::kDepartmentCount;
  reading.start = name_line;
  reading.blanks_before_start = blanks_before_last_name_;
  for (std::size_t i = 0; i < written.recent_size; ++i) {
    if (written.recent[i].line < name_line)
      reading.recent[reading.recent_size++] = written.recent[i];
  }
  if (reading.recent_size == 0) return;  // no count before it to change
  if (others_size_ == kMaxReadings) {
    overflowed_ = true;
    return;
  }
  others_[others_size_++] = reading;
}

void CountRecord::merge_readings() {
  const Reading& written = *as_written_;
  const bool written_alive = written.expect != Reading::Expect::kLost;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < others_size_; ++i) {
    const Reading& reading = others_[i];
    // A reading that joins the walk's goes on as the walk does, unless it
    // took fewer numbers with text for counts on its way there.
    bool drop = reading.expect == Reading::Expect::kLost ||
                (written_alive && reading.same_state(written) &&
                 reading.least_texted() >= written.texted_counts);
    // Readings in the same state go on alike: the one that took fewer numbers
    // with text for counts, then the one that starts first, is kept.
    for (std::size_t j = 0; j < kept && !drop; ++j) {
      if (!others_[j].same_state(reading)) continue;
      drop = true;
      if (reading.least_texted() < others_[j].least_texted()) others_[j] = reading;
    }
    if (drop) continue;
    if (kept != i) others_[kept] = reading;
    ++kept;
  }
  others_size_ = kept;
}

CountDiagnosis CountRecord::diagnose() const {
  const Reading& written = *as_written_;
  if (overflowed_ || !written.colleges_read) return {};
  const std::int64_t said = std::max<Count>(written.colleges_said, 0);
  std::int64_t texted = 0;
  const CountDiagnosis inside = fix_inside(said, texted);
  // A reading that takes fewer numbers with text for counts than the walk
  // explains the file better than the walk's own ending.
  const bool inside_is_better =
      inside.fix != CountDiagnosis::Fix::kNone && texted < written.texted_counts;

  if (written.expect != Reading::Expect::kLost && written.may_end) {
    // As written, every count meets its names, unless a name that starts
    // with digits was taken for a count where another reading explains the
    // file without it.
    if (inside_is_better) return inside;
    if (written.colleges <= said) return {};
    // Whole colleges after the last one the count calls for.
    CountDiagnosis fix;
    fix.fix = CountDiagnosis::Fix::kCount;
    fix.level = Level::kCollege;
    fix.line = fix.count_line = written.colleges_line;
    fix.says = written.colleges_said;
    fix.follow = written.colleges;
    return fix;
  }
  if (walk_end_line_ != 0 && !inside_is_better) {
    const CountDiagnosis after = fix_after_end(said);
    if (after.fix != CountDiagnosis::Fix::kNone) return after;
  }
  return inside;
}

// Every line the counts call for is there, and what follows is no college:
// a blank line among the last departments, or names after them.
CountDiagnosis CountRecord::fix_after_end(std::int64_t said) const {
  const Reading& written = *as_written_;
  if (written.recent_size == 0 || said == 0) return {};
  const Counted& last = written.recent[written.recent_size - 1];
  if (last.college != said || first_left_ == 0) return {};
  const std::int64_t departments = std::max<Count>(last.value, 0);
  const std::int64_t under = last_left_ - last.line;
  const std::int64_t blanks = blanks_before_last_name_ - last.blanks_before;
  CountDiagnosis fix;
  fix.level = Level::kDepartment;
  fix.count_line = last.line;
  fix.says = last.value;
  if (blanks == 1 && under - 1 == departments && last.first_blank - last.line - 1 < departments) {
    // A blank line among the departments put the last one past the end.
    fix.fix = CountDiagnosis::Fix::kRemoveBlank;
    fix.line = last.first_blank;
    fix.follow = departments;
    return fix;
  }
  if (blank_among_left_ || number_among_left_) return {};
  fix.fix = CountDiagnosis::Fix::kNamesAfterEnd;
  fix.line = last.line;
  fix.first_left = first_left_;
  fix.lines_left = last_left_ - first_left_ + 1;
  fix.follow = departments + fix.lines_left;
  return fix;
}

// The walk went off inside the file: a reading that starts at a later
// college name explains the rest, with the count before it changed. Sets
// `texted` to the numbers with text that the best one takes for counts.
CountDiagnosis CountRecord::fix_inside(std::int64_t said, std::int64_t& texted) const {
  CountDiagnosis best;
  for (std::size_t i = 0; i < others_size_; ++i) {
    const Reading& reading = others_[i];
    if (!reading.may_end) continue;
    const std::int64_t college = said - reading.colleges;  // whose count changes
    const Counted* count = nullptr;
    for (std::size_t j = 0; j < reading.recent_size; ++j) {
      if (reading.recent[j].college == college) count = &reading.recent[j];
    }
    if (count == nullptr) continue;
    const std::int64_t its_texted = count->texted_before + reading.texted_counts;
    if (best.fix != CountDiagnosis::Fix::kNone &&
        (texted < its_texted || (texted == its_texted && best.count_line <= count->line))) {
      continue;
    }
    const std::int64_t departments = std::max<Count>(count->value, 0);
    const std::int64_t names = reading.start - count->line - 1;
    const std::int64_t blanks = reading.blanks_before_start - count->blanks_before;
    CountDiagnosis fix;
    fix.level = Level::kDepartment;
    fix.count_line = count->line;
    fix.says = count->value;
    fix.next_college = reading.start;
    if (blanks == 0 && names != departments) {
      fix.fix = CountDiagnosis::Fix::kCount;
      fix.line = count->line;
      fix.follow = names;
    } else if (blanks == 1 && names - 1 == departments &&
               count->first_blank - count->line - 1 < departments) {
      // Without the blank line, every later line stands where the count
      // calls for it.
      fix.fix = CountDiagnosis::Fix::kRemoveBlank;
      fix.line = count->first_blank;
      fix.follow = departments;
    } else {
      continue;
    }
    best = fix;
    texted = its_texted;
  }
  return best;
}

const CountRecord::Reading* CountRecord::explaining(const CountDiagnosis& fix) const {
  for (std::size_t i = 0; i < others_size_; ++i) {
    if (others_[i].start == fix.next_college) return &others_[i];
  }
  return nullptr;
}

LineRead CountRecord::line_read_as(std::int64_t line, const CountDiagnosis& fix) const {
  const bool inside = fix.fix == CountDiagnosis::Fix::kCount && fix.level == Level::kDepartment;
  if (!inside && fix.fix != CountDiagnosis::Fix::kRemoveBlank) return LineRead::kAsWalked;
  if (line <= fix.count_line) return LineRead::kAsWalked;
  if (line < fix.next_college) return LineRead::kDepartmentName;
  const Reading* reading = explaining(fix);
  if (reading == nullptr) return LineRead::kAsWalked;
  if (reading->tail_start != 0 && line >= reading->tail_start) return LineRead::kBeforeCount;
  for (std::size_t i = 0; i < reading->roles_size; ++i) {
    if (reading->roles[i].line == line) return reading->roles[i].read;
  }
  return LineRead::kAsWalked;
}

}  // namespace orglist
