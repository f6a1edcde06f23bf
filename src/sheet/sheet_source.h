// The organisation file made from a spreadsheet's rows (sheet_rows.h): the
// school, the college count, each college with its department count and its
// departments, in Big5 with CR LF, as a ByteSource that the reader, the
// check, the formats and a write of the file read as they read the file
// itself.
//
// The counts come before the names they count, so the rows are read more
// than once: a first time, whole, to find every problem before a byte is
// served and to count; then again for the names. The first reading needs of
// most rows only that they are there: a row of the college of the row
// before, whose department is a name short enough in any encoding, is
// passed over unconverted (SheetRows::pass_over_like), and the second takes
// such rows' names in a run. A college's rows may stand apart: they are
// gathered in the order the colleges first appear, and moved() tells which
// rows were. Nothing is dropped, nothing is doubled.
//
// Memory is fixed: a table of up to kMaxColleges colleges, made once, one
// row at a time, and, where rows stand apart, an arena of kArenaBytes for the
// names gathered. Rows that stand together are read once more in all; rows
// apart, once more for each arena's worth of names.
#ifndef ORGLIST_SHEET_SHEET_SOURCE_H_
#define ORGLIST_SHEET_SHEET_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "encoding/input_encoding.h"
#include "io/byte_stream.h"
#include "sheet/sheet_rows.h"

namespace orglist {

// The rows read again from their start, and the converter they are read
// through, if any, to ask for the characters it could not convert.
struct OpenedRows {
  std::unique_ptr<ByteSource> text;  // what the rows read, where it is theirs
  std::unique_ptr<SheetRows> rows;
  const ConvertingSource* converter = nullptr;
};

class SheetSource final : public ByteSource {
 public:
  static constexpr std::size_t kMaxColleges = 4096;
  // Where the names of colleges whose rows stand apart are gathered, a
  // batch of colleges at a time: made once, at the first such college.
  static constexpr std::size_t kArenaBytes = 1024 * 1024;
  // How many moved rows are told by their row; the rest are counted.
  static constexpr std::size_t kKeptMoves = 8;

  // `open` gives the rows from their start each time it is called, or no
  // rows where the file cannot be read again. `gathers`: a college is known
  // by its name, and its rows apart are gathered (CSV); otherwise each run
  // of rows is a college of its own (JSON).
  SheetSource(std::function<OpenedRows()> open, bool gathers);
  ~SheetSource() override;
  SheetSource(const SheetSource&) = delete;
  SheetSource& operator=(const SheetSource&) = delete;

  // Reads every row once. Its problem, which problem() keeps; then read()
  // serves nothing but a failed read.
  const SheetProblem& prepare();
  const SheetProblem& problem() const { return problem_; }

  // The first character that code page 950 lacks, read as ?, where there is
  // one in a sheet without a problem (prepare()): an error only where the
  // file is to be written. The first reading counts most rows without
  // converting them; where it did, the rows are read again to find it, when
  // first asked. A reading of the names part way through then fails from
  // where it was.
  const SheetProblem& lacking();

  struct Move {
    std::int64_t row;        // a row that stands apart from its college's first
    std::int64_t first_row;  // the row of the college's first
  };
  // The first kKeptMoves rows moved, and how many there were in all.
  const Move* moves() const { return moves_; }
  std::size_t kept_moves() const { return moves_count_ < kKeptMoves ? moves_count_ : kKeptMoves; }
  std::size_t moves_count() const { return moves_count_; }

  std::int64_t colleges() const { return static_cast<std::int64_t>(size_); }
  std::int64_t departments() const { return departments_; }

  std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) override;
  bool rewind() override;
  bool is_regular_file() const override { return true; }

 private:
  struct College;
  enum class Stage : unsigned char {
    kSchool,
    kCollegeCount,
    kCollegeName,
    kDepartmentCount,
    kDepartments,
    kBatchedDepartments,  // from the arena
    kDone,
  };

  // The college named `name` (gathering only), or -1; `slot` where it is,
  // or the free slot it would take.
  std::int64_t find(const SheetCell& name, std::size_t& slot) const;
  std::int64_t find_or_add(const SheetRow& row, bool& added);
  bool gather_batch();
  void note_lacking(const SheetRow& row, const ConvertingSource* converter);
  // Where no row told it: the first place the converter recorded, by its line.
  void note_lacking_line(const ConvertingSource* converter);
  bool fail(SheetFault fault, const SheetRow& row, SheetColumn column, std::int64_t size = 0);
  void stage_line(const unsigned char* bytes, std::size_t size);
  void stage_name(const SheetCell& name);  // of at most kMaxNameBytes
  void stage_count(std::int64_t count);
  bool step();  // stages what comes next; false once there is nothing more, or on a failure

  std::function<OpenedRows()> open_;
  const bool gathers_;
  SheetProblem problem_;
  SheetProblem lacking_;
  bool lacking_known_ = true;  // no row before the one lacking_ tells went unconverted
  bool prepared_ = false;

  SheetCell school_;
  std::unique_ptr<College[]> colleges_;
  std::unique_ptr<std::int32_t[]> slots_;  // of the table, by the hash of a name
  std::size_t size_ = 0;
  std::int64_t departments_ = 0;
  Move moves_[kKeptMoves] = {};
  std::size_t moves_count_ = 0;

  // Serving.
  Stage stage_ = Stage::kSchool;
  std::size_t college_ = 0;
  OpenedRows rows_;
  std::int64_t index_ = -1;  // of the last row read through rows_
  std::int64_t served_ = 0;  // departments of the college served so far
  bool named_ = false;       // the last row read was of the college served
  std::unique_ptr<unsigned char[]> arena_;
  std::size_t batch_begin_ = 0;  // the colleges whose names the arena holds
  std::size_t batch_end_ = 0;
  std::size_t arena_cursor_ = 0;
  SheetRow row_;
  bool failed_ = false;
  unsigned char staged_[1024];
  std::size_t staged_pos_ = 0;
  std::size_t staged_len_ = 0;
};

}  // namespace orglist

#endif  // ORGLIST_SHEET_SHEET_SOURCE_H_
