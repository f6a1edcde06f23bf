#include "sheet/sheet_source.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "encoding/digits.h"

namespace orglist {
namespace {

// Twice the most colleges there can be, so an empty slot is always left and the search in find()
// ends. Its mask, kSlots - 1, needs the power of two.
constexpr std::size_t kSlots = 2 * SheetSource::kMaxColleges;  // a power of two
constexpr std::int64_t kMostNames = std::numeric_limits<std::int32_t>::max();

// Takes in only the kept bytes, which same_as() compares too, so cells that are the same get the
// same hash.
std::size_t hash_of(const SheetCell& cell) {
  std::size_t hash = 14695981039346656037ULL & std::numeric_limits<std::size_t>::max();
  for (std::size_t i = 0; i < cell.kept(); ++i) hash = (hash ^ cell.bytes[i]) * 1099511628211ULL;
  return hash;
}

}  // namespace

// prepare() fills in the name, the counts and the range of rows; gather_batch() sets the arena
// fields anew for each batch.
struct SheetSource::College {
  SheetCell name;
  std::int64_t departments = 0;
  // With first 4 and last 9, six rows mean that the college stands together; with five, some other
  // row lies between, and apart() is true.
  std::int64_t rows = 0;   // that name it
  std::int64_t first = 0;  // the index of its first row, and of its last
  std::int64_t last = 0;
  std::int64_t first_row = 0;  // the sheet's row of its first
  // Where its names stand in the arena, while a batch holds them.
  std::size_t arena_at = 0;
  std::size_t arena_size = 0;
  std::int64_t gathered = 0;

  // Other colleges' rows stand between its first and its last.
  bool apart() const { return last - first + 1 != rows; }
  // The most its names can take: a length byte and kMaxNameBytes for each, so 3 departments need 3
  // * 50 = 150 bytes at a limit of 49.
  std::size_t arena_room() const {
    return static_cast<std::size_t>(departments) * (kMaxNameBytes + 1);
  }
};

// Opens nothing yet. `open` is called once to count and again whenever rows are needed from the
// start, so each call must give a reader that begins at the first row. The slots start as 0, which
// means empty.
SheetSource::SheetSource(std::function<OpenedRows()> open, bool gathers)
    : open_(std::move(open)),
      gathers_(gathers),
      colleges_(std::make_unique<College[]>(kMaxColleges)),
      slots_(std::make_unique<std::int32_t[]>(kSlots)) {}

SheetSource::~SheetSource() = default;

// Always false; prepare() drops that with a comma and returns problem_ instead.
bool SheetSource::fail(SheetFault fault, const SheetRow& row, SheetColumn column,
                       std::int64_t size) {
  problem_.fault = fault;
  problem_.row = row.row;
  problem_.column = column;
  problem_.size = size;
  return false;
}

// Slots hold an index plus one, as 0 marks an empty one. When the name is not found, `slot` is
// left at the empty slot where it belongs, and find_or_add() stores it there.
std::int64_t SheetSource::find(const SheetCell& name, std::size_t& slot) const {
  slot = hash_of(name) & (kSlots - 1);
  for (; slots_[slot] != 0; slot = (slot + 1) & (kSlots - 1)) {
    const std::size_t at = static_cast<std::size_t>(slots_[slot] - 1);
    if (colleges_[at].name.same_as(name)) return static_cast<std::int64_t>(at);
  }
  return -1;
}

std::int64_t SheetSource::find_or_add(const SheetRow& row, bool& added) {
  added = false;
  std::size_t slot = 0;
  if (gathers_) {
    if (const std::int64_t at = find(row.college(), slot); at >= 0) return at;
  } else if (!row.new_college && size_ > 0) {
    // Without gathering, two colleges may share a name, so new_college parts them and any other
    // row belongs to the college added last.
    return static_cast<std::int64_t>(size_ - 1);
  }
  // Tested after the search, so rows of known colleges still pass when the table is full; -1 is
  // for one college too many.
  if (size_ == kMaxColleges) return -1;
  College& college = colleges_[size_];
  college.name = row.college();
  college.first_row = row.row;
  if (gathers_) slots_[slot] = static_cast<std::int32_t>(size_ + 1);
  added = true;
  return static_cast<std::int64_t>(size_++);
}

// Keeps the first lacking character in lacking_, apart from problem_, so it does not stop the
// reading. A cell's own flag goes before the converter's record.
void SheetSource::note_lacking(const SheetRow& row, const ConvertingSource* converter) {
  if (!lacking_.ok()) return;
  for (int c = 0; c < 3; ++c) {
    if (!row.cells[c].lacking) continue;
    lacking_ = {SheetFault::kLackingCharacter, row.row, static_cast<SheetColumn>(c)};
    return;
  }
  // A CSV row starts on the line of the converter's count, which counts
  // LFs, where rows end in them: its column is then known by where it stood.
  if (!gathers_ || converter == nullptr || converter->unconvertible_count() == 0) return;
  const Unconvertible& first = converter->unconvertible().front();
  if (first.line != row.row) return;
  lacking_ = {SheetFault::kLackingCharacter, row.row, SheetColumn::kSchool};
  // The last cell that starts at or before the character holds it: with cells at 1, 8 and 15, a
  // character at 10 lies in the college.
  for (int c = 1; c < 3; ++c) {
    if (row.columns[c] != 0 && row.columns[c] <= first.column) {
      lacking_.column = static_cast<SheetColumn>(c);
    }
  }
  lacking_.line_column = first.column;
}

const SheetProblem& SheetSource::prepare() {
  if (prepared_) return problem_;
  prepared_ = true;
  OpenedRows opened = open_();
  if (opened.rows == nullptr) {
    problem_.fault = SheetFault::kUnreadable;
    return problem_;
  }
  SheetRow row;
  std::int64_t index = 0;
  std::int64_t previous = -1;  // the college of the last row that named one
  bool any = false;
  for (; opened.rows->next(row); ++index) {
    note_lacking(row, opened.converter);
    // Cells that are the row before's passed already.
    for (auto c = static_cast<int>(row.same_cells); c < 3; ++c) {
      const SheetCell& cell = row.cells[c];
      const auto column = static_cast<SheetColumn>(c);
      if (cell.line_break) return fail(SheetFault::kLineBreak, row, column), problem_;
      if (cell.unholdable) return fail(SheetFault::kUnholdable, row, column), problem_;
      if (cell.size > kMaxNameBytes) {
        return fail(SheetFault::kNameTooLong, row, column, static_cast<std::int64_t>(cell.size)),
               problem_;
      }
    }
    if (row.same_cells == 0 && row.school().empty())
      return fail(SheetFault::kNoSchool, row, SheetColumn::kSchool), problem_;
    if (row.college().empty() && !row.department().empty()) {
      return fail(SheetFault::kNoCollege, row, SheetColumn::kCollege), problem_;
    }
    if (!any) {
      school_ = row.school();
      any = true;
    } else if (row.same_cells == 0 && !row.school().same_as(school_)) {
      return fail(SheetFault::kTwoSchools, row, SheetColumn::kSchool), problem_;
    }
    if (row.college().empty()) continue;
    bool added = false;
    // A row of the college of the row before, as most are, needs no look-up;
    // nor a look at the name, where the reader says it is the row before's
    // (and the school, too, which was the school).
    const bool same_college =
        gathers_ && previous >= 0 &&
        (row.same_cells >= 2 ||
         colleges_[static_cast<std::size_t>(previous)].name.same_as(row.college()));
    const std::int64_t at = same_college ? previous : find_or_add(row, added);
    if (at < 0) return fail(SheetFault::kTooManyColleges, row, SheetColumn::kCollege), problem_;
    College& college = colleges_[static_cast<std::size_t>(at)];
    if (added) {
      college.first = index;
    } else if (previous != at) {
      if (moves_count_ < kKeptMoves) moves_[moves_count_] = {row.row, college.first_row};
      ++moves_count_;
    }
    college.last = index;
    ++college.rows;
    previous = at;
    if (!row.department().empty()) {
      if (college.departments == kMostNames) {
        return fail(SheetFault::kTooManyNames, row, SheetColumn::kDepartment), problem_;
      }
      ++college.departments;
      ++departments_;
    }
    // The rows of the same college that follow, as most do, counted as a
    // run; a row the count cannot take is read on its own.
    const std::int64_t passed = opened.rows->pass_over_like(row, kMostNames - college.departments);
    if (passed > 0) {
      if (lacking_.ok()) lacking_known_ = false;
      index += passed;
      college.last = index;
      college.rows += passed;
      college.departments += passed;
      departments_ += passed;
    }
  }
  if (!opened.rows->problem().ok()) {
    problem_ = opened.rows->problem();
    return problem_;
  }
  if (lacking_known_) note_lacking_line(opened.converter);
  if (!any) problem_.fault = SheetFault::kEmpty;
  return problem_;
}

void SheetSource::note_lacking_line(const ConvertingSource* converter) {
  // A character Big5 lacks where no row could tell its column: its line.
  if (lacking_.ok() && converter != nullptr && converter->unconvertible_count() > 0) {
    lacking_ = {SheetFault::kLackingCharacter, converter->unconvertible().front().line};
    lacking_.column_known = false;
  }
}

const SheetProblem& SheetSource::lacking() {
  if (lacking_known_ || !problem_.ok()) return lacking_;
  lacking_known_ = true;
  lacking_ = {};
  // The rows being served, if any, stand where this reading leaves the file.
  rows_ = {};
  index_ = -1;
  OpenedRows opened = open_();
  if (opened.rows == nullptr) {
    lacking_.fault = SheetFault::kUnreadable;
    return lacking_;
  }
  SheetRow row;
  while (lacking_.ok() && opened.rows->next(row)) note_lacking(row, opened.converter);
  if (!opened.rows->problem().ok()) {
    // The sheet changed since it was counted, or cannot be read to its end.
    lacking_ = opened.rows->problem();
  } else {
    note_lacking_line(opened.converter);
  }
  return lacking_;
}

// Collects the department names of several colleges in one reading, from college_ on. It needs
// gathers_, since only then are the slots filled that find() searches.
bool SheetSource::gather_batch() {
  if (arena_ == nullptr) arena_ = std::make_unique<unsigned char[]>(kArenaBytes);
  // The colleges from this one on whose names fit, and the rows that hold them.
  std::size_t used = 0;
  std::int64_t from = colleges_[college_].first;
  std::int64_t to = colleges_[college_].last;
  std::size_t end = college_;
  for (; end < size_; ++end) {
    College& college = colleges_[end];
    // The first college is taken without a test, as step() has checked that it fits. With an arena
    // of 1000 bytes and rooms of 400, 500 and 300, the batch ends after the second.
    if (end > college_ && used + college.arena_room() > kArenaBytes) break;
    college.arena_at = used;
    college.arena_size = 0;
    college.gathered = 0;
    used += college.arena_room();
    from = college.first < from ? college.first : from;
    to = college.last > to ? college.last : to;
  }
  batch_begin_ = college_;
  batch_end_ = end;
  rows_ = open_();
  index_ = -1;
  if (rows_.rows == nullptr) return false;
  while (index_ < to) {
    if (!rows_.rows->next(row_)) return false;
    // The index must move for every row, skipped or not, so it is raised first in the condition.
    if (++index_ < from || row_.department().empty()) continue;
    std::size_t slot = 0;
    const std::int64_t at = find(row_.college(), slot);
    if (at < static_cast<std::int64_t>(batch_begin_) || at >= static_cast<std::int64_t>(end)) {
      continue;
    }
    College& college = colleges_[static_cast<std::size_t>(at)];
    const SheetCell& name = row_.department();
    // The sheet changed since it was counted.
    if (name.size > kMaxNameBytes || name.line_break || name.unholdable ||
        ++college.gathered > college.departments) {
      return false;
    }
    // A length byte, then the name. The room needs no test here: the check above lets in at most
    // `departments` names of at most kMaxNameBytes, which is what arena_room() set aside.
    unsigned char* to_name = arena_.get() + college.arena_at + college.arena_size;
    to_name[0] = static_cast<unsigned char>(name.size);
    std::memcpy(to_name + 1, name.bytes, name.size);
    college.arena_size += 1 + name.size;
  }
  // Too many names were refused on the way; this finds too few.
  for (std::size_t i = batch_begin_; i < batch_end_; ++i) {
    if (colleges_[i].gathered != colleges_[i].departments) return false;
  }
  // The rows were read past where a college that stands together starts.
  rows_ = {};
  index_ = -1;
  return true;
}

// A name held in a cell: its whole room copied at once, as there is room
// for it, and only its bytes counted.
void SheetSource::stage_name(const SheetCell& name) {
  std::memcpy(staged_ + staged_len_, name.bytes, SheetCell::kRoom);
  staged_len_ += name.size;
  staged_[staged_len_++] = '\r';
  staged_[staged_len_++] = '\n';
}

// Does not check for room: read() makes sure of a name and its line end before each step().
void SheetSource::stage_line(const unsigned char* bytes, std::size_t size) {
  std::memcpy(staged_ + staged_len_, bytes, size);
  staged_len_ += size;
  staged_[staged_len_++] = '\r';
  staged_[staged_len_++] = '\n';
}

void SheetSource::stage_count(std::int64_t count) {
  char digits[kMaxDecimalChars];
  char* const end = digits + sizeof digits;
  const char* start = write_decimal(count, end);
  stage_line(reinterpret_cast<const unsigned char*>(start), static_cast<std::size_t>(end - start));
}

bool SheetSource::step() {
  switch (stage_) {
    case Stage::kSchool:
      stage_line(school_.bytes, school_.size);
      stage_ = Stage::kCollegeCount;
      return true;
    case Stage::kCollegeCount:
      stage_count(static_cast<std::int64_t>(size_));
      stage_ = size_ > 0 ? Stage::kCollegeName : Stage::kDone;
      return true;
    case Stage::kCollegeName:
      stage_line(colleges_[college_].name.bytes, colleges_[college_].name.size);
      stage_ = Stage::kDepartmentCount;
      return true;
    case Stage::kDepartmentCount: {
      const College& college = colleges_[college_];
      stage_count(college.departments);
      served_ = 0;
      if (college.departments == 0) {
        stage_ = ++college_ < size_ ? Stage::kCollegeName : Stage::kDone;
      } else if (college_ < batch_end_ && college_ >= batch_begin_) {
        stage_ = Stage::kBatchedDepartments;
        arena_cursor_ = college.arena_at;
      } else if (gathers_ && college.apart() && college.arena_room() <= kArenaBytes) {
        // Rows apart are gathered for as many colleges as the arena holds in
        // one reading, rather than the whole sheet read again for each.
        if (!gather_batch()) return false;
        stage_ = Stage::kBatchedDepartments;
        arena_cursor_ = college.arena_at;
      } else {
        stage_ = Stage::kDepartments;
        named_ = false;
        if (rows_.rows == nullptr || index_ >= college.first) {
          // Its rows stand before where the rows were left: from their start.
          rows_ = open_();
          index_ = -1;
          if (rows_.rows == nullptr) return false;
        }
      }
      return true;
    }
    case Stage::kBatchedDepartments: {
      const College& college = colleges_[college_];
      if (served_ == college.departments) {
        stage_ = ++college_ < size_ ? Stage::kCollegeName : Stage::kDone;
        return true;
      }
      const std::size_t size = arena_[arena_cursor_];
      stage_line(arena_.get() + arena_cursor_ + 1, size);
      arena_cursor_ += 1 + size;
      ++served_;
      return true;
    }
    case Stage::kDepartments: {
      const College& college = colleges_[college_];
      if (index_ == college.last) {
        // The sheet changed since it was counted: the count would be wrong.
        if (served_ != college.departments) return false;
        stage_ = ++college_ < size_ ? Stage::kCollegeName : Stage::kDone;
        return true;
      }
      // The file changed since it was read, or cannot be read again.
      if (rows_.rows == nullptr || !rows_.rows->next(row_)) return false;
      ++index_;
      // A row whose college is the row before's is of this college as that
      // row was; a row before the college's first is not.
      const bool named = index_ >= college.first &&
                         (row_.same_cells >= 2 ? named_ : row_.college().same_as(college.name));
      named_ = named;
      if (!named) return true;
      if (!row_.department().empty()) {
        const SheetCell& name = row_.department();
        if (name.size > kMaxNameBytes || name.line_break || name.unholdable) return false;
        if (++served_ > college.departments) return false;
        stage_name(name);
      }
      // The rows of the college that follow, as most do, staged as a run,
      // as far as the college's count and its last row.
      std::size_t put = 0;
      const std::int64_t taken = rows_.rows->take_names_like(
          row_, std::min(college.departments - served_, college.last - index_),
          staged_ + staged_len_, sizeof staged_ - staged_len_, put);
      index_ += taken;
      served_ += taken;
      staged_len_ += put;
      return true;
    }
    case Stage::kDone:
      return false;
  }
  return false;
}

// Gives 0 at the end and -1 on a failure. Lines staged before a failure still go out first; it
// shows once a round stages nothing. A small buffer takes part of the staged bytes, and
// staged_pos_ keeps the rest for the next call.
std::ptrdiff_t SheetSource::read(unsigned char* buffer, std::size_t capacity) {
  if (!prepared_) prepare();
  if (!problem_.ok() || failed_) return -1;
  if (staged_pos_ == staged_len_) {
    staged_pos_ = staged_len_ = 0;
    // Each step stages a line, of at most a name and its line end, or a run
    // of whole lines that fit.
    while (staged_len_ + kMaxNameBytes + 2 <= sizeof staged_ && step()) {
    }
    if (staged_len_ == 0) {
      if (stage_ == Stage::kDone) return 0;
      failed_ = true;
      return -1;
    }
  }
  std::size_t n = staged_len_ - staged_pos_;
  if (n > capacity) n = capacity;
  std::memcpy(buffer, staged_ + staged_pos_, n);
  staged_pos_ += n;
  return static_cast<std::ptrdiff_t>(n);
}

// Sets back the serving only: the counts and problem_ from prepare() stay, so the sheet is not
// counted again. The empty batch range makes step() gather anew, and clearing failed_ allows
// another try.
bool SheetSource::rewind() {
  batch_begin_ = batch_end_ = 0;
  stage_ = Stage::kSchool;
  college_ = 0;
  rows_ = {};
  index_ = -1;
  failed_ = false;
  staged_pos_ = staged_len_ = 0;
  return problem_.ok();
}

}  // namespace orglist
