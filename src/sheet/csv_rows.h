// The rows of a CSV file as spreadsheets save it (RFC 4180): cells apart by
// commas, a cell in double quotes where it holds a comma, a quote (doubled)
// or a line break, rows ended by CR LF, LF or a CR alone. A first row that
// is a header (School, College, Department, in any case, or 學校, 學院,
// 學系) is no row of the organisation; nor is a row of empty cells. Cells
// past the third must be empty. A cell that starts with a ' before a
// character a spreadsheet takes for a formula (= + - @ TAB CR ') has the '
// taken off again: --format=csv put it there.
//
// The bytes that shape a CSV file (the comma, the quote, CR, LF, 0x1A) are
// ASCII, in Big5 as in UTF-8, and no byte of a character of either: the
// rows of a UTF-8 file are found in the file's own bytes, and only the text
// of the cells is converted, a run at a time. The school and the college
// stand in the same bytes on row after row, and are converted once: where
// a row starts with the same bytes as the row before, up to the comma after
// its school or its college, those cells are the row before's, as the row
// given to next() holds them, and are neither looked at nor converted
// again. A character that code page 950 lacks is recorded at its line and
// column as a converter that read the whole file would have recorded it:
// a run that holds one is converted again wherever it stands; only rows
// passed over (pass_over_like) go unconverted and unrecorded. UTF-16, whose
// bytes are not ASCII's, is converted whole as it is read, and its rows
// found in the Big5.
#ifndef ORGLIST_SHEET_CSV_ROWS_H_
#define ORGLIST_SHEET_CSV_ROWS_H_

#include <cstddef>
#include <cstdint>
#include <optional>

#include "encoding/big5_conversion.h"
#include "encoding/input_encoding.h"
#include "encoding/text_mode.h"
#include "io/byte_stream.h"
#include "sheet/sheet_rows.h"

namespace orglist {

class CsvRows final : public SheetRows {
 public:
  // Reads the Big5 text of `text`, which stays the caller's.
  explicit CsvRows(ByteSource& text) : source_(text) {}
  // Reads the text of `text`, which stays the caller's, converting only the
  // cells' text where it is UTF-8 (ConvertingSource::serve_unconverted).
  explicit CsvRows(ConvertingSource& text) : source_(text), converter_(&text) {
    text.serve_unconverted();
  }

  // `row` is the one given the time before, as it was left, or the first:
  // the cells it shares with the row before are left as they stand.
  bool next(SheetRow& row) override;
  const SheetProblem& problem() const override { return problem_; }
  // Passes over the rows that start with the bytes of `row`'s school and
  // college, up to the comma after the college, as take_quick_row() takes
  // them, in UTF-8: a department of at most kMaxNameBytes bytes before its
  // CR LF or LF, none of them below every stop, is never too long in Big5,
  // where no character takes more bytes than in UTF-8.
  std::int64_t pass_over_like(const SheetRow& row, std::int64_t most) override;
  // Takes those of them whose department the quick way converts whole, as
  // take_quick_row() takes them.
  std::int64_t take_names_like(const SheetRow& row, std::int64_t most, unsigned char* out,
                               std::size_t room, std::size_t& put) override;

 private:
  static constexpr int kEnd = -1;
  static constexpr std::size_t kBufferBytes = 16 * 1024;
  // The most bytes of a row, up to the comma after its college, that are
  // kept to be compared with the next row's.
  static constexpr std::size_t kPrefixRoom = 256;

  // The next byte of the text in view, buffer_[pos_, len_), not taken; kEnd
  // at the end of the data, which a 0x1A ends, as it ends the organisation
  // file, whatever follows it.
  int peek() {
    if (pos_ == len_ && !fill()) return kEnd;
    if (buffer_[pos_] == text_mode::kEndOfFile) {
      len_ = pos_;
      ended_ = at_end_ = true;
      failed_ = false;
      return kEnd;
    }
    return buffer_[pos_];
  }
  // Keeps the bytes from pos_ on, and reads more after them: false at the
  // end of the data. Where `looking_ahead`, reaching the end is not yet
  // where the data ended for the rows: failed() does not say so yet.
  bool fill(bool looking_ahead = false);
  // Takes the next byte, which peek() gave, and counts the lines it ends.
  int get();
  // Takes the bytes up to the next that `stops` (a byte the cell does not
  // simply hold) into `cell`, converted, and returns that byte, not taken,
  // or kEnd.
  int take_run(SheetCell& cell, const bool (&stops)[256]);
  // As take_run, but only as far as the quick way goes: kMore where what
  // follows is take_run's.
  static constexpr int kMore = -2;
  int take_quick(SheetCell& cell, const bool (&stops)[256]);
  // Puts the `n` bytes at buffer_[pos_] into `cell`, converted, and takes
  // them, but for the end of a character cut short where the run does not
  // end there (`ends`).
  void put_run(SheetCell& cell, std::size_t n, bool ends, bool nul);
  void put_converted(SheetCell& cell, std::size_t n, bool ends);
  // Where the row starts with the bytes of the row before up to a comma:
  // how many cells it shares with it, taken.
  std::size_t take_same_cells();
  void keep_prefix(std::size_t cells);
  // The next row where it is the quick kind (see the .cc): true, taken.
  bool take_quick_row(SheetRow& row);
  // Rows like `row` may follow it: the text is UTF-8, and `row` is the row
  // before, whose school and college were kept.
  bool passes_like(const SheetRow& row);
  // The text is UTF-8 served unconverted, as far as it is known yet.
  bool known_utf8();
  // The bytes of the CR LF or LF at buffer_[at], in view; 0 for anything else.
  std::size_t line_end_at(std::size_t at) const;
  // Where rows of one line each, `lines` of them, were passed over, to `pos`.
  void passed_lines(std::size_t pos, std::int64_t lines);
  // Reads one record into `row`; false at the end of the data.
  bool read_record(SheetRow& row, std::size_t& cells, bool& beyond_filled);
  bool failed() const { return failed_ && at_end_; }

  ByteSource& source_;
  ConvertingSource* const converter_ = nullptr;
  std::optional<ThreeByteUtf8> pairs_;  // made at the first run of UTF-8
  bool utf8_ = false;                   // the text is known to be UTF-8 served unconverted
  unsigned char buffer_[kBufferBytes];
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool ended_ = false;   // nothing more is read: the data ended, at a 0x1A, or a read failed
  bool failed_ = false;  // a read failed
  bool at_end_ = false;  // the rows were read up to where the data ended

  SheetCell beyond_;  // a cell past the third, which must be empty
  bool first_ = true;
  std::int64_t line_ = 1;    // of the rows: ended by a LF, or a CR not before one
  std::int64_t column_ = 0;  // Big5 bytes read of the current line
  // Where the converter counts: lines ended by a LF, and the Big5 bytes
  // read of the current one.
  long lf_line_ = 1;
  long lf_column_ = 0;

  // The row before: what it started with, and which row it was read into.
  const SheetRow* last_row_ = nullptr;
  std::size_t row_start_ = 0;      // in buffer_, while row_start_kept_
  std::int64_t row_line_ = 0;      // where it starts
  bool row_start_kept_ = false;    // no fill() since the row started
  std::size_t places_before_ = 0;  // recorded before the row started
  unsigned char prefix_[kPrefixRoom];
  // The bytes of prefix_ up to and with the comma after the school, and
  // after the college (0: not kept), and the Big5 bytes they read as.
  std::size_t prefix_size_[2] = {};
  std::int64_t prefix_big5_[2] = {};
  std::size_t same_cells_ = 0;  // of the current row
  SheetProblem problem_;
};

}  // namespace orglist

#endif  // ORGLIST_SHEET_CSV_ROWS_H_
