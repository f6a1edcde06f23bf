#include "sheet/csv_rows.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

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

}  // namespace

int CsvRows::take_run(SheetCell& cell, const bool (&stops)[256]) {
  for (;;) {
    std::size_t size = 0;
    const unsigned char* start = text_.view(size);
    if (size == 0) return kEnd;
    bool nul = false;
    const std::size_t n = run_length(start, size, stops, nul);
    cell.append(start, n, nul);
    text_.take(n);
    taken_ += static_cast<std::int64_t>(n);
    // The byte that stopped the run, in view already; a 0x1A is peek()'s to
    // end the data at.
    if (n < size) return start[n] == text_mode::kEndOfFile ? peek() : start[n];
  }
}

int CsvRows::get() {
  const int c = peek();
  if (c == kEnd) return c;
  text_.take();
  ++taken_;
  // A line ends at a LF, or at a CR not before one.
  if (c == text_mode::kLf || (c == text_mode::kCr && peek() != text_mode::kLf)) {
    ++line_;
    line_start_ = taken_;
  }
  return c;
}

bool CsvRows::read_record(SheetRow& row, std::size_t& cells, bool& beyond_filled) {
  cells = 0;
  beyond_filled = false;
  if (peek() == kEnd) return false;
  row.row = line_;
  for (SheetCell& cell : row.cells) cell.clear();
  SheetCell& beyond = beyond_;
  for (;;) {
    SheetCell& cell = cells < 3 ? row.cells[cells] : beyond;
    if (cells < 3) row.columns[cells] = taken_ - line_start_ + 1;
    beyond.clear();
    ++cells;
    int c = peek();
    if (c == '"') {
      get();
      for (;;) {
        c = take_run(cell, kStops.quoted);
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
    c = take_run(cell, kStops.unquoted);
    if (cells > 3 && !beyond.empty()) beyond_filled = true;
    if (c == ',') {
      // The comma is the next byte, and ends no line.
      text_.take();
      ++taken_;
      continue;
    }
    if (c == text_mode::kCr) {
      get();
      if (peek() == text_mode::kLf) get();
    } else if (c == text_mode::kLf) {
      get();
    }
    return true;
  }
}

bool CsvRows::next(SheetRow& row) {
  for (;;) {
    if (!problem_.ok()) return false;
    std::size_t cells = 0;
    bool beyond_filled = false;
    const bool read = read_record(row, cells, beyond_filled);
    // A row cut short by a failed read is no row.
    if (text_.failed()) {
      problem_ = {SheetFault::kUnreadable, line_};
      return false;
    }
    if (!read) return false;
    bool all_empty = !beyond_filled;
    for (std::size_t i = 0; i < cells && i < 3; ++i) all_empty = all_empty && row.cells[i].empty();
    if (all_empty) continue;  // a blank line, or a row of empty cells
    const bool first = first_;
    first_ = false;
    if (beyond_filled) {
      problem_ = {SheetFault::kTooManyCells, row.row, SheetColumn::kBeyond};
      return false;
    }
    if (cells < 3) {
      problem_ = {SheetFault::kTooFewCells, row.row, static_cast<SheetColumn>(cells)};
      return false;
    }
    if (first && is_header(row)) continue;
    for (SheetCell& cell : row.cells) take_off_guard(cell);
    return true;
  }
}

}  // namespace orglist
