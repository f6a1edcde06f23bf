// A spreadsheet's rows, as the organisation file is made from them: one row
// a department (school, college, department), a row with the department
// empty for a college without departments, a row with only the school for a
// school without colleges. The CSV and JSON readers hand their rows over in
// this one form, as Big5 text, and say where a row went wrong.
#ifndef ORGLIST_SHEET_SHEET_ROWS_H_
#define ORGLIST_SHEET_SHEET_ROWS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "organisation/organisation_reader.h"

namespace orglist {

// One cell: its first bytes, and how long it is in all.
struct SheetCell {
  // Room for a name and a byte more, to tell a name that is too long.
  static constexpr std::size_t kRoom = kMaxNameBytes + 1;
  unsigned char bytes[kRoom] = {};
  std::size_t size = 0;     // the whole cell's, which may be more than kept()
  bool line_break = false;  // it holds a CR or a LF
  // It holds a NUL, which would cut the name short, or a 0x1A, which would
  // end the organisation file there.
  bool unholdable = false;
  // A character Big5 lacks, written as ?, that no converter noted.
  bool lacking = false;

  std::size_t kept() const { return size < kRoom ? size : kRoom; }
  std::string_view text() const { return {reinterpret_cast<const char*>(bytes), kept()}; }
  bool empty() const { return size == 0; }
  void clear() {
    size = 0;
    line_break = false;
    unholdable = false;
    lacking = false;
  }
  // The `n` bytes at `bytes`, none of them a line break; `nul` where a NUL
  // is among them.
  void append(const unsigned char* bytes, std::size_t n, bool nul) {
    if (size < kRoom) {
      const std::size_t room = kRoom - size;
      std::memcpy(this->bytes + size, bytes, n < room ? n : room);
    }
    size += n;
    unholdable = unholdable || nul;
  }
  void add(unsigned char c) {
    if (size < kRoom) bytes[size] = c;
    ++size;
    line_break = line_break || c == '\r' || c == '\n';
    unholdable = unholdable || c == 0 || c == 0x1A;
  }
  bool same_as(const SheetCell& other) const {
    return size == other.size && line_break == other.line_break &&
           std::memcmp(bytes, other.bytes, kept()) == 0;
  }
};

// The columns of a row, from 0: school, college, department.
enum class SheetColumn : unsigned char { kSchool, kCollege, kDepartment, kBeyond };

struct SheetRow {
  std::int64_t row = 0;  // the line of the sheet it starts on, from 1
  SheetCell cells[3];
  // Where each cell starts on its line, in bytes from 1, for the place of a
  // character that could not be read.
  std::int64_t columns[3] = {};
  // JSON: the first row of a college, which may share its name with another.
  bool new_college = false;
  // How many cells, from the first, are those of the row read before it,
  // byte for byte (a reader may say 0 where they are).
  std::size_t same_cells = 0;

  const SheetCell& school() const { return cells[0]; }
  const SheetCell& college() const { return cells[1]; }
  const SheetCell& department() const { return cells[2]; }
};

enum class SheetFault : unsigned char {
  kNone,
  kEmpty,             // no row
  kUnreadable,        // the file could not be read to its end
  kTooFewCells,       // a row of fewer than three cells
  kTooManyCells,      // a fourth cell that is not empty
  kUnclosedQuote,     // a quoted cell that never ends
  kLineBreak,         // a name holding a line break
  kUnholdable,        // a name holding a NUL or a 0x1A
  kNameTooLong,       // a name of more than 49 bytes
  kNoSchool,          // a row without a school
  kNoCollege,         // a department without its college
  kTwoSchools,        // a second school
  kTooManyColleges,   // more colleges than the program holds at once
  kTooManyNames,      // more colleges, or departments of a college, than a count holds
  kNotJson,           // JSON that is malformed, or not the shape --format=json writes
  kLackingCharacter,  // a character Big5 lacks (only where the file is to be written)
};

// What went wrong, and where: the row (a line for JSON) and the column.
struct SheetProblem {
  SheetFault fault = SheetFault::kNone;
  std::int64_t row = 0;
  SheetColumn column = SheetColumn::kSchool;
  std::int64_t line_column = 0;  // JSON: the byte of the line, from 1
  bool column_known = true;      // false where only the row is known
  std::int64_t size = 0;         // kNameTooLong: the name's bytes
  const char* expected = "";     // kNotJson: what was due there

  bool ok() const { return fault == SheetFault::kNone; }
};

// Rows, read front to back.
class SheetRows {
 public:
  virtual ~SheetRows() = default;
  // The next row: true; false at the end of the rows or on a problem,
  // which problem() then tells. `row` is the one given the time before, as
  // it was left, or a reader's first.
  virtual bool next(SheetRow& row) = 0;
  virtual const SheetProblem& problem() const = 0;
  // For a reading that only counts (the first, sheet_source.h): passes over
  // at most `most` of the rows that follow `row`, the row given last, where
  // a count needs nothing of them but that they are there: rows of one line
  // each that start with the school and college of `row`, byte for byte as
  // it stood, and whose department is no problem and not empty. How many it
  // passed over; a reader may pass over none. The characters of a
  // department passed over are not converted, and those that Big5 lacks are
  // not recorded.
  virtual std::int64_t pass_over_like(const SheetRow& /*row*/, std::int64_t /*most*/) { return 0; }
  // As pass_over_like(), for a reading that serves the names: takes rows
  // that next() would give with those cells and a department of at most
  // kMaxNameBytes, and puts each department's Big5 and a CR LF at `out`,
  // whole lines, as many as `room` holds, `put` bytes in all. How many it
  // took; a reader may take none.
  virtual std::int64_t take_names_like(const SheetRow& /*row*/, std::int64_t /*most*/,
                                       unsigned char* /*out*/, std::size_t /*room*/,
                                       std::size_t& put) {
    put = 0;
    return 0;
  }
};

}  // namespace orglist

#endif  // ORGLIST_SHEET_SHEET_ROWS_H_
