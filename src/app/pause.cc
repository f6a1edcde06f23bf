#include "app/pause.h"

#include <cstddef>

#include "encoding/text_mode.h"

namespace orglist {
namespace {

constexpr int kNoByte = -1;
constexpr std::size_t kKeptBytes = EnteredLine::kMaxBytes;

int read_one_byte(ByteSource& input) {
  unsigned char byte;
  return input.read(&byte, 1) == 1 ? byte : kNoByte;
}

}  // namespace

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
