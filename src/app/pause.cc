#include "app/pause.h"

#include <cstddef>
#include <initializer_list>

#include "encoding/text_mode.h"

namespace orglist {
namespace {

constexpr int kNoByte = -1;
constexpr std::size_t kKeptBytes = EnteredLine::kMaxBytes;

int read_one_byte(ByteSource& input) {
  unsigned char byte;
  return input.read(&byte, 1) == 1 ? byte : kNoByte;
}

// The first byte of Big5's full-width letters, and the second byte of A and
// of a: A to Z follow on in one row; a to v end it, and w to z start the next.
constexpr unsigned char kBig5LetterRow = 0xA2;
constexpr unsigned char kBig5UpperA = 0xCF;
constexpr unsigned char kBig5LowerA = 0xE9;
constexpr int kBig5LowerInRow = 22;  // a to v
constexpr unsigned char kBig5NextRowStart = 0x40;

bool is(const EnteredLine& line, std::initializer_list<unsigned char> bytes) {
  if (line.size != bytes.size()) return false;
  std::size_t i = 0;
  for (const unsigned char b : bytes) {
    if (line.bytes[i++] != b) return false;
  }
  return true;
}

}  // namespace

bool is_letter_alone(const EnteredLine& line, char upper) {
  if (upper < 'A' || upper > 'Z') return false;
  const int i = upper - 'A';
  const auto at = [i](unsigned char first) { return static_cast<unsigned char>(first + i); };
  const unsigned char lower_big5[2] = {
      static_cast<unsigned char>(i < kBig5LowerInRow ? kBig5LetterRow : kBig5LetterRow + 1),
      static_cast<unsigned char>(i < kBig5LowerInRow ? kBig5LowerA + i
                                                     : kBig5NextRowStart + i - kBig5LowerInRow)};
  // U+FF21 to U+FF3A and U+FF41 to U+FF5A in UTF-8.
  return is(line, {static_cast<unsigned char>(upper)}) ||
         is(line, {static_cast<unsigned char>(upper - 'A' + 'a')}) ||
         is(line, {0xEF, 0xBC, at(0xA1)}) || is(line, {0xEF, 0xBD, at(0x81)}) ||
         is(line, {kBig5LetterRow, at(kBig5UpperA)}) || is(line, {lower_big5[0], lower_big5[1]});
}

void wait_for_enter(TextOutput& out, ByteSource& input, EnteredLine* entered) {
  out.flush();
  EnteredLine ignored;
  EnteredLine& line = entered != nullptr ? *entered : ignored;
  line.size = 0;
  const bool whole_line = input.is_interactive();
  std::size_t& kept = line.size;
  int pending = kNoByte;  // a byte read after a lone CR, not yet looked at
  for (;;) {
    int c = pending != kNoByte ? pending : read_one_byte(input);
    pending = kNoByte;
    if (c == kNoByte) return;
    // A 0x1A ends the data of a file or a pipe; typed, it is one more byte of
    // the line, and what follows it must not reach the next reader.
    if (c == text_mode::kEndOfFile && !whole_line) return;
    // Raw bytes read for this text byte: the one after a lone CR is read
    // ahead, and must go back with it if the line is left here.
    std::size_t read_for_it = 1;
    if (c == text_mode::kCr) {
      const int next = read_one_byte(input);
      if (text_mode::is_cr_lf(c, next)) return;  // the LF that ends the line
      if (next != kNoByte) {
        pending = next;
        read_for_it = 2;
      }
    }
    if (c == text_mode::kLf) return;
    if (kept == kKeptBytes && !whole_line) {
      // The 50th text byte: left for the next reader, wherever the input can
      // take it back.
      static_cast<void>(input.give_back(read_for_it));
      return;
    }
    if (kept < kKeptBytes) line.bytes[kept++] = static_cast<unsigned char>(c);
  }
}

}  // namespace orglist
