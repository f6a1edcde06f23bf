// Text-mode reading over a raw byte source, the same on every platform: a CR
// LF pair reads as a single LF, any other CR is an ordinary byte, a byte 0x1A
// ends the data, and a failed read also ends it.
#ifndef ORGLIST_TEXT_READER_H_
#define ORGLIST_TEXT_READER_H_

#include <cstddef>
#include <cstring>

#include "platform.h"

namespace orglist {

class TextReader {
 public:
  static constexpr int kEnd = -1;

  // Reads `source` through `buffer`, whose capacity must be at least 2 (a CR
  // and the byte after it). `source` may be null: the data is then empty.
  // Neither is owned. Raw bytes are read only when the next text byte is
  // asked for and none is buffered, so nothing is read ahead of need except
  // the one byte after a CR.
  TextReader(ByteSource* source, unsigned char* buffer, std::size_t capacity)
      : source_(source), buffer_(buffer), capacity_(capacity), source_done_(source == nullptr) {}

  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // The next text byte (0..255), left in place, or kEnd at the end of the data.
  int peek() {
    if (pos_ == len_ && !fill()) return kEnd;
    const unsigned char byte = buffer_[pos_];
    if (byte == kCr) return peek_after_cr();
    if (byte == kEndOfFile) return end_at_eof_byte();
    return byte;
  }

  // Consumes the byte that the last peek() returned; it must not have been kEnd.
  void advance() { pos_ += (buffer_[pos_] == kCr && cr_pairs_with_lf_) ? 2 : 1; }

  // Copies up to `max` buffered ordinary bytes (neither CR, LF nor 0x1A) to
  // `out` and consumes them; stops before the first other byte. Returns how
  // many were copied. Reads the source only when nothing is buffered.
  std::size_t take_plain(unsigned char* out, std::size_t max) {
    if (max == 0 || (pos_ == len_ && !fill())) return 0;
    const std::size_t limit = (len_ - pos_ < max) ? len_ - pos_ : max;
    const unsigned char* start = buffer_ + pos_;
    std::size_t n = 0;
    while (n < limit && !is_special(start[n])) ++n;
    std::memcpy(out, start, n);
    pos_ += n;
    return n;
  }

  // True once the data has ended because the source failed to read.
  bool read_failed() const { return source_failed_; }

 private:
  static constexpr unsigned char kCr = 0x0D;
  static constexpr unsigned char kLf = 0x0A;
  static constexpr unsigned char kEndOfFile = 0x1A;

  static bool is_special(unsigned char byte) {
    return byte == kLf || byte == kCr || byte == kEndOfFile;
  }

  bool fill();
  int peek_after_cr();
  int end_at_eof_byte();

  ByteSource* source_;
  unsigned char* buffer_;
  std::size_t capacity_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool source_done_;
  bool source_failed_ = false;
  bool cr_pairs_with_lf_ = false;  // for the CR at pos_, as found by the last peek
};

}  // namespace orglist

#endif  // ORGLIST_TEXT_READER_H_
