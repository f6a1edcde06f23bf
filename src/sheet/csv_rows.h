// The rows of a CSV file as spreadsheets save it (RFC 4180): cells apart by
// commas, a cell in double quotes where it holds a comma, a quote (doubled)
// or a line break, rows ended by CR LF, LF or a CR alone. A first row that
// is a header (School, College, Department, in any case, or 學校, 學院,
// 學系) is no row of the organisation; nor is a row of empty cells. Cells
// past the third must be empty. A cell that starts with a ' before a
// character a spreadsheet takes for a formula (= + - @ TAB CR ') has the '
// taken off again: --format=csv put it there.
#ifndef ORGLIST_SHEET_CSV_ROWS_H_
#define ORGLIST_SHEET_CSV_ROWS_H_

#include <cstddef>
#include <cstdint>

#include "io/byte_stream.h"
#include "sheet/sheet_rows.h"
#include "sheet/sheet_text.h"

namespace orglist {

class CsvRows final : public SheetRows {
 public:
  // Reads the Big5 text of `text`, which stays the caller's.
  explicit CsvRows(ByteSource& text) : text_(text, true) {}

  bool next(SheetRow& row) override;
  const SheetProblem& problem() const override { return problem_; }

 private:
  static constexpr int kEnd = SheetText::kEnd;
  int get();
  int peek() { return text_.peek(); }
  // Takes the bytes up to the next that `stops` (a byte the cell does not
  // simply hold) into `cell`, and returns that byte, not taken, or kEnd.
  int take_run(SheetCell& cell, const bool (&stops)[256]);
  // Reads one record into `row`; false at the end of the data.
  bool read_record(SheetRow& row, std::size_t& cells, bool& beyond_filled);

  SheetText text_;
  SheetCell beyond_;  // a cell past the third, which must be empty
  bool first_ = true;
  std::int64_t line_ = 1;
  std::int64_t line_start_ = 0;  // bytes read before the current line
  std::int64_t taken_ = 0;       // bytes read in all
  SheetProblem problem_;
};

}  // namespace orglist

#endif  // ORGLIST_SHEET_CSV_ROWS_H_
