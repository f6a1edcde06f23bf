#include "sheet/csv_rows.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "encoding/big5_conversion.h"
#include "encoding/text_mode.h"
#include "io/ascii_case.h"

namespace orglist {
namespace {

// The header's words, in English and, in Big5, in Chinese.
bool is_header(const SheetRow& row) {
  constexpr std::string_view kEnglish[] = {"school", "college", "department"};
  constexpr std::string_view kChinese[] = {"\xBE\xC7\xAE\xD5", "\xBE\xC7\xB0\x7C",
                                           "\xBE\xC7\xA8\x74"};
  bool english = true;
  bool chinese = true;
  for (int i = 0; i < 3; ++i) {
    english = english && same_ignoring_case(row.cells[i].text(), kEnglish[i]);
    chinese = chinese && row.cells[i].text() == kChinese[i];
  }
  return english || chinese;
}

// Takes off the ' that guards a cell a spreadsheet would take for a formula.
void take_off_guard(SheetCell& cell) {
  if (cell.size < 2 || cell.size > SheetCell::kRoom || cell.bytes[0] != '\'') return;
  if (std::string_view("=+-@\t\r'").find(static_cast<char>(cell.bytes[1])) ==
      std::string_view::npos) {
    return;
  }
  for (std::size_t i = 1; i < cell.size; ++i) cell.bytes[i - 1] = cell.bytes[i];
  --cell.size;
}

// The bytes that end a run of a cell's text: unquoted, a comma and a line
// end; quoted, a quote and a line end, which a quoted cell may hold but
// which count lines. A 0x1A ends the data in both.
struct Stops {
  bool unquoted[256] = {};
  bool quoted[256] = {};
  constexpr Stops() {
    for (const unsigned char c : {',', '\r', '\n', '\x1A'}) unquoted[c] = true;
    for (const unsigned char c : {'"', '\r', '\n', '\x1A'}) quoted[c] = true;
  }
};
constexpr Stops kStops;

// Every stop, and the NUL a name may not hold, is below this byte, as no
// byte of a Big5 pair is: the text between is passed over eight bytes at a
// time, and only a byte below it is looked at alone.
constexpr unsigned char kBelowAllStops = 0x2D;

// How many of the `size` bytes at `bytes` come before the first that `stops`;
// `nul` where a NUL is among them.
std::size_t run_length(const unsigned char* bytes, std::size_t size, const bool (&stops)[256],
                       bool& nul) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  std::size_t n = 0;
  while (n < size) {
    if (size - n >= 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + n, 8);
      // The high bit of each byte below kBelowAllStops, and maybe of some
      // above it, by a borrow: every byte so marked is looked at alone.
      const std::uint64_t low = (word - kOnes * kBelowAllStops) & ~word & kHighs;
      if (low == 0) {
        n += 8;
        continue;
      }
      if constexpr (std::endian::native == std::endian::little) {
        n += static_cast<std::size_t>(std::countr_zero(low)) / 8;
      } else {
        n += static_cast<std::size_t>(std::countl_zero(low)) / 8;
      }
    } else {
      while (n < size && bytes[n] >= kBelowAllStops) ++n;
      if (n == size) break;
    }
    const unsigned char byte = bytes[n];
    if (stops[byte]) break;
    nul = nul || byte == 0;
    ++n;
  }
  return n;
}

// How many of the `size` bytes at `bytes` come before the first below
// kBelowAllStops.
std::size_t plain_length(const unsigned char* bytes, std::size_t size) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  // As in run_length(): the first byte marked is below kBelowAllStops.
  const auto low = [](std::uint64_t word) {
    return (word - kOnes * kBelowAllStops) & ~word & kHighs;
  };
  const auto first = [](std::uint64_t marked) {
    if constexpr (std::endian::native == std::endian::little) {
      return static_cast<std::size_t>(std::countr_zero(marked)) / 8;
    } else {
      return static_cast<std::size_t>(std::countl_zero(marked)) / 8;
    }
  };
  std::size_t n = 0;
  // Two words a step: a name is most often over in two or three.
  for (; size - n >= 16; n += 16) {
    std::uint64_t words[2];
    std::memcpy(words, bytes + n, 16);
    const std::uint64_t low0 = low(words[0]);
    const std::uint64_t low1 = low(words[1]);
    if ((low0 | low1) == 0) continue;
    return n + (low0 != 0 ? first(low0) : 8 + first(low1));
  }
  if (size - n >= 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + n, 8);
    if (const std::uint64_t marked = low(word); marked != 0) return n + first(marked);
    n += 8;
  }
  while (n < size && bytes[n] >= kBelowAllStops) ++n;
  return n;
}

}  // namespace

bool CsvRows::fill(bool looking_ahead) {
  if (!ended_) {
    if (pos_ > 0) {
      std::memmove(buffer_, buffer_ + pos_, len_ - pos_);
      len_ -= pos_;
      pos_ = 0;
      row_start_kept_ = false;
    }
    const std::ptrdiff_t n = source_.read(buffer_ + len_, sizeof buffer_ - len_);
    if (n > 0) {
      len_ += static_cast<std::size_t>(n);
      return true;
    }
    ended_ = true;
    failed_ = n < 0;
  }
  if (!looking_ahead) at_end_ = true;
  return false;
}

int CsvRows::get() {
  const int c = peek();
  if (c == kEnd) return c;
  ++pos_;
  // A line ends at a LF, or at a CR not before one; the converter counts
  // only LFs.
  if (c == text_mode::kLf) {
    ++line_;
    column_ = 0;
    ++lf_line_;
    lf_column_ = 0;
    return c;
  }
  ++lf_column_;
  if (c == text_mode::kCr && peek() != text_mode::kLf) {
    ++line_;
    column_ = 0;
  } else {
    ++column_;
  }
  return c;
}

void CsvRows::put_converted(SheetCell& cell, std::size_t n, bool ends) {
  std::size_t pos = 0;
  const TextCursor in{buffer_ + pos_, pos, n, ends};
  HeldByte held;
  if (cell.size + n <= SheetCell::kRoom) {
    // A character never takes more bytes in Big5 than in UTF-8: the room
    // is never full.
    std::size_t at = 0;
    converter_->convert_run(in, {cell.bytes + cell.size, at, n, held}, lf_line_, lf_column_);
    cell.size += at;
    column_ += static_cast<std::int64_t>(at);
    lf_column_ += static_cast<long>(at);
  } else {
    // A name too long to keep whole: a piece at a time, the first kept.
    for (;;) {
      unsigned char piece[64];
      std::size_t at = 0;
      converter_->convert_run(in, {piece, at, sizeof piece, held}, lf_line_, lf_column_);
      const bool full = at == sizeof piece;
      cell.append(piece, at, false);
      if (held.waiting) {
        cell.append(&held.byte, 1, false);
        held.waiting = false;
        ++at;
      }
      column_ += static_cast<std::int64_t>(at);
      lf_column_ += static_cast<long>(at);
      // Otherwise what is left is the start of a character cut short.
      if (!full || pos == n) break;
    }
  }
  pos_ += pos;
}

void CsvRows::put_run(SheetCell& cell, std::size_t n, bool ends, bool nul) {
  if (n == 0) return;
  if (converter_ == nullptr || !converter_->unconverted()) {
    cell.append(buffer_ + pos_, n, nul);
    pos_ += n;
    column_ += static_cast<std::int64_t>(n);
    lf_column_ += static_cast<long>(n);
    return;
  }
  put_converted(cell, n, ends);
  cell.unholdable = cell.unholdable || nul;
}

// Inlined where a cell is read: most cells need nothing more.
inline int CsvRows::take_quick(SheetCell& cell, const bool (&stops)[256]) {
  if (converter_ != nullptr && converter_->unconverted() && cell.size <= SheetCell::kRoom) {
    // The quick way, as far as it goes: ASCII, and characters of three
    // bytes that code page 950 has, which no place is made of, converted as
    // they are looked at. The rest goes the whole way, below.
    if (!pairs_) pairs_.emplace();
    const ThreeByteUtf8 pairs = *pairs_;
    const unsigned char* const text = buffer_;
    unsigned char* const out = cell.bytes;
    // A step never puts more bytes than it takes, so one bound on the
    // place keeps three bytes in view and room for two: before `stop`,
    // len_ - pos >= 3 and kRoom - size >= 2.
    const std::size_t room = SheetCell::kRoom - cell.size;
    const std::size_t stop =
        len_ - pos_ >= 3 && room >= 2 ? pos_ + std::min(len_ - pos_ - 2, room - 1) : pos_;
    const ThreeByteUtf8::Run done =
        pairs.convert_run(text, pos_, stop, out, cell.size, [&stops](unsigned char byte) {
          return byte < kBelowAllStops && (stops[byte] || byte == 0);
        });
    const std::size_t pos = done.pos;
    const std::size_t size = done.size;
    const std::size_t put = size - cell.size;
    cell.size = size;
    column_ += static_cast<std::int64_t>(put);
    lf_column_ += static_cast<long>(put);
    pos_ = pos;
    if (pos < len_) {
      const unsigned char byte = text[pos];
      if (stops[byte] && byte != text_mode::kEndOfFile) return byte;
    }
  }
  return kMore;
}

int CsvRows::take_run(SheetCell& cell, const bool (&stops)[256]) {
  for (;;) {
    const std::size_t size = len_ - pos_;
    bool nul = false;
    const std::size_t n = size == 0 ? 0 : run_length(buffer_ + pos_, size, stops, nul);
    if (n < size) {
      put_run(cell, n, true, nul);
      // A 0x1A is peek()'s to end the data at.
      const unsigned char stop = buffer_[pos_];
      return stop == text_mode::kEndOfFile ? peek() : stop;
    }
    // The end of a character cut short by the end of the view waits for
    // the rest of it.
    put_run(cell, n, false, nul);
    if (!fill()) {
      put_run(cell, len_ - pos_, true, false);
      return kEnd;
    }
  }
}

std::size_t CsvRows::take_same_cells() {
  const std::size_t want = prefix_size_[1] != 0 ? prefix_size_[1] : prefix_size_[0];
  while (len_ - pos_ < want && fill(true)) {
  }
  row_start_ = pos_;
  row_start_kept_ = true;
  for (std::size_t k = 2; k-- > 0;) {
    const std::size_t size = prefix_size_[k];
    if (size == 0 || len_ - pos_ < size || std::memcmp(buffer_ + pos_, prefix_, size) != 0) {
      continue;
    }
    pos_ += size;
    column_ += prefix_big5_[k];
    lf_column_ += static_cast<long>(prefix_big5_[k]);
    return k + 1;
  }
  return 0;
}

void CsvRows::keep_prefix(std::size_t cell) {
  const std::size_t size = pos_ + 1 - row_start_;
  // Only a run read whole here as it starts its line, with no place in it,
  // can stand for the same bytes in the next row.
  const bool keeps = row_start_kept_ && line_ == row_line_ && size <= kPrefixRoom &&
                     (converter_ == nullptr || !converter_->unconverted() ||
                      converter_->unconvertible_count() == places_before_);
  if (cell == 0) prefix_size_[1] = 0;
  if (!keeps) {
    prefix_size_[cell] = 0;
    if (cell == 0) prefix_size_[1] = 0;
    return;
  }
  std::memcpy(prefix_, buffer_ + row_start_, size);
  prefix_size_[cell] = size;
  prefix_big5_[cell] = column_ + 1;
}

bool CsvRows::known_utf8() {
  // Once the text is known to be UTF-8, it stays so. What was served before
  // that was ASCII, which reads the same either way: a school and college
  // kept from then are as good as any.
  if (!utf8_ && converter_ != nullptr && converter_->unconverted()) {
    utf8_ = true;
    if (!pairs_) pairs_.emplace();
  }
  return utf8_;
}

bool CsvRows::read_record(SheetRow& row, std::size_t& cells, bool& beyond_filled) {
  cells = 0;
  beyond_filled = false;
  if (last_row_ != &row) {
    prefix_size_[0] = prefix_size_[1] = 0;
    last_row_ = &row;
  }
  if (peek() == kEnd) return false;
  row.row = row_line_ = line_;
  places_before_ = converter_ != nullptr ? converter_->unconvertible_count() : 0;
  same_cells_ = take_same_cells();
  row.same_cells = same_cells_;
  cells = same_cells_;
  for (std::size_t i = cells; i < 3; ++i) row.cells[i].clear();
  SheetCell& beyond = beyond_;
  for (;;) {
    SheetCell& cell = cells < 3 ? row.cells[cells] : beyond;
    if (cells < 3) row.columns[cells] = column_ + 1;
    beyond.clear();
    ++cells;
    int c = peek();
    if (c == '"') {
      get();
      for (;;) {
        c = take_quick(cell, kStops.quoted);
        if (c == kMore) c = take_run(cell, kStops.quoted);
        if (c == kEnd) {
          problem_ = {SheetFault::kUnclosedQuote, row.row,
                      static_cast<SheetColumn>(cells < 4 ? cells - 1 : 3)};
          return false;
        }
        get();
        if (c == '"') {
          if (peek() != '"') break;
          get();
        }
        cell.add(static_cast<unsigned char>(c));
      }
    }
    // Unquoted text, or what follows a closing quote, up to the cell's end.
    c = take_quick(cell, kStops.unquoted);
    if (c == kMore) c = take_run(cell, kStops.unquoted);
    if (cells > 3 && !beyond.empty()) beyond_filled = true;
    if (c == ',') {
      if (cells <= 2) keep_prefix(cells - 1);
      // The comma is the next byte, and ends no line.
      ++pos_;
      ++column_;
      ++lf_column_;
      continue;
    }
    // The line end, most often a CR LF in view or a LF.
    const bool crlf = c == text_mode::kCr && pos_ + 1 < len_ && buffer_[pos_ + 1] == text_mode::kLf;
    if (crlf || c == text_mode::kLf) {
      pos_ += crlf ? 2 : 1;
      ++line_;
      column_ = 0;
      ++lf_line_;
      lf_column_ = 0;
    } else if (c == text_mode::kCr) {
      get();
      if (peek() == text_mode::kLf) get();
    }
    return true;
  }
}

// The row most rows are: the school and college of the row before, and a
// department of characters the quick way takes and ASCII above every stop
// (so neither a quote nor the ' of a guard), before a CR LF or a LF in view.
// Anything else is left to read_record(), from the row's start.
bool CsvRows::take_quick_row(SheetRow& row) {
  const std::size_t same = prefix_size_[1];
  if (same == 0 || &row != last_row_ || !known_utf8() || len_ - pos_ < same + 2 ||
      std::memcmp(buffer_ + pos_, prefix_, same) != 0) {
    return false;
  }
  const ThreeByteUtf8 pairs = *pairs_;
  const unsigned char* const text = buffer_;
  SheetCell& cell = row.cells[2];
  unsigned char* const out = cell.bytes;
  std::size_t pos = pos_ + same;
  // As in take_quick(): before `stop`, three bytes are in view and there
  // is room for two.
  const std::size_t stop =
      len_ - pos >= 3 ? pos + std::min(len_ - pos - 2, SheetCell::kRoom - 1) : pos;
  const ThreeByteUtf8::Run done = pairs.convert_run(
      text, pos, stop, out, 0, [](unsigned char byte) { return byte < kBelowAllStops; });
  pos = done.pos;
  const std::size_t size = done.size;
  std::size_t end = 0;  // the line end's bytes
  if (pos < len_ && text[pos] == text_mode::kLf) {
    end = 1;
  } else if (pos + 1 < len_ && text[pos] == text_mode::kCr && text[pos + 1] == text_mode::kLf) {
    end = 2;
  }
  // A row of empty cells is no row; the cell's size is told as it is read.
  if (end == 0 || (size == 0 && row.cells[0].empty() && row.cells[1].empty())) {
    cell.size = 0;
    return false;
  }
  row.row = line_;
  row.same_cells = same_cells_ = 2;
  row.columns[2] = prefix_big5_[1] + 1;
  cell.clear();
  cell.size = size;
  pos_ = pos + end;
  ++line_;
  ++lf_line_;
  column_ = 0;
  lf_column_ = 0;
  return true;
}

bool CsvRows::passes_like(const SheetRow& row) {
  return prefix_size_[1] != 0 && &row == last_row_ && problem_.ok() && known_utf8();
}

std::size_t CsvRows::line_end_at(std::size_t at) const {
  if (at < len_ && buffer_[at] == text_mode::kLf) return 1;
  if (at + 1 < len_ && buffer_[at] == text_mode::kCr && buffer_[at + 1] == text_mode::kLf) return 2;
  return 0;
}

void CsvRows::passed_lines(std::size_t pos, std::int64_t lines) {
  pos_ = pos;
  if (lines == 0) return;
  line_ += lines;
  lf_line_ += static_cast<long>(lines);
  column_ = 0;
  lf_column_ = 0;
}

std::int64_t CsvRows::pass_over_like(const SheetRow& row, std::int64_t most) {
  if (!passes_like(row)) return 0;
  const std::size_t same = prefix_size_[1];
  // The most bytes a row passed over takes: its school and college, a
  // name, a CR LF.
  const std::size_t longest = same + kMaxNameBytes + 2;
  std::size_t pos = pos_;
  std::int64_t passed = 0;
  while (passed < most) {
    if (len_ - pos < longest) {
      pos_ = pos;
      fill(true);
      pos = pos_;
    }
    const std::size_t size = len_ - pos;
    if (size < same + 2 || std::memcmp(buffer_ + pos, prefix_, same) != 0) break;
    // One byte past the most a name may hold tells a name too long.
    const std::size_t from = pos + same;
    const std::size_t name = plain_length(buffer_ + from, std::min(size - same, kMaxNameBytes + 1));
    if (name == 0 || name > kMaxNameBytes) break;
    const std::size_t end = line_end_at(from + name);
    if (end == 0) break;
    pos = from + name + end;
    ++passed;
  }
  passed_lines(pos, passed);
  return passed;
}

std::int64_t CsvRows::take_names_like(const SheetRow& row, std::int64_t most, unsigned char* out,
                                      std::size_t room, std::size_t& put) {
  put = 0;
  if (!passes_like(row)) return 0;
  const ThreeByteUtf8 pairs = *pairs_;
  const std::size_t same = prefix_size_[1];
  // A name the quick way converts stands in at most kMaxNameBytes + 2 bytes
  // after the school and college, before its CR LF.
  const std::size_t longest = same + kMaxNameBytes + 4;
  std::size_t pos = pos_;
  std::int64_t taken = 0;
  // Room for a name of a byte too many, and its line end.
  while (taken < most && room - put >= SheetCell::kRoom + 2) {
    if (len_ - pos < longest) {
      pos_ = pos;
      fill(true);
      pos = pos_;
    }
    if (len_ - pos < same + 3 || std::memcmp(buffer_ + pos, prefix_, same) != 0) break;
    // As in take_quick(): before `stop`, three bytes are in view and there
    // is room for two; the name put is at most a byte too long.
    const std::size_t from = pos + same;
    const std::size_t stop = from + std::min(len_ - from - 2, kMaxNameBytes);
    const ThreeByteUtf8::Run done =
        pairs.convert_run(buffer_, from, stop, out + put, 0,
                          [](unsigned char byte) { return byte < kBelowAllStops; });
    if (done.size == 0 || done.size > kMaxNameBytes) break;
    const std::size_t end = line_end_at(done.pos);
    if (end == 0) break;
    out[put + done.size] = '\r';
    out[put + done.size + 1] = '\n';
    put += done.size + 2;
    pos = done.pos + end;
    ++taken;
  }
  passed_lines(pos, taken);
  return taken;
}

bool CsvRows::next(SheetRow& row) {
  if (problem_.ok() && take_quick_row(row)) return true;
  for (;;) {
    if (!problem_.ok()) return false;
    std::size_t cells = 0;
    bool beyond_filled = false;
    const bool read = read_record(row, cells, beyond_filled);
    // A row cut short by a failed read is no row.
    if (failed()) {
      problem_ = {SheetFault::kUnreadable, line_};
      return false;
    }
    if (!read) return false;
    bool all_empty = !beyond_filled;
    for (std::size_t i = 0; i < cells && i < 3; ++i) all_empty = all_empty && row.cells[i].empty();
    const bool first = first_;
    // A row not given is not the row before the next one.
    if (all_empty || (!beyond_filled && cells >= 3 && first && is_header(row))) {
      prefix_size_[0] = prefix_size_[1] = 0;
      if (!all_empty) first_ = false;
      continue;  // a blank line, a row of empty cells, or the header
    }
    first_ = false;
    if (beyond_filled) {
      problem_ = {SheetFault::kTooManyCells, row.row, SheetColumn::kBeyond};
      return false;
    }
    if (cells < 3) {
      problem_ = {SheetFault::kTooFewCells, row.row, static_cast<SheetColumn>(cells)};
      return false;
    }
    // The cells of the row before had theirs taken off already.
    for (std::size_t i = same_cells_; i < 3; ++i) take_off_guard(row.cells[i]);
    return true;
  }
}

}  // namespace orglist
