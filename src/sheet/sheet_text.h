// The Big5 text of a sheet, read a block at a time, for the CSV and JSON
// readers: the next byte looked at, then taken, and the run of bytes in view
// for a reader that takes many at once. Its memory is one block.
#ifndef ORGLIST_SHEET_SHEET_TEXT_H_
#define ORGLIST_SHEET_SHEET_TEXT_H_

#include <cstddef>

#include "encoding/text_mode.h"
#include "io/byte_stream.h"

namespace orglist {

class SheetText {
 public:
  static constexpr int kEnd = -1;

  // Reads `source`, which stays the caller's. Where `eof_byte_ends`, a 0x1A
  // ends the data, as in the organisation file.
  SheetText(ByteSource& source, bool eof_byte_ends)
      : source_(source), eof_byte_ends_(eof_byte_ends) {}

  // The next byte, not taken; kEnd at the end of the data, or once a read
  // failed (failed() then says so).
  int peek() {
    if (pos_ == len_ && !fill()) return kEnd;
    if (eof_byte_ends_ && buffer_[pos_] == text_mode::kEndOfFile) {
      ended_ = true;
      pos_ = len_;
      return kEnd;
    }
    return buffer_[pos_];
  }

  // Takes the next byte, which peek() gave.
  void take() { ++pos_; }

  // The bytes in view from the next one on, at least one unless at the end:
  // their number in `size`. A 0x1A among them is the caller's to stop at.
  const unsigned char* view(std::size_t& size) {
    size = peek() == kEnd ? 0 : len_ - pos_;
    return buffer_ + pos_;
  }
  // Takes `size` bytes of those in view.
  void take(std::size_t size) { pos_ += size; }

  bool failed() const { return failed_; }

 private:
  bool fill() {
    if (ended_) return false;
    const std::ptrdiff_t n = source_.read(buffer_, sizeof buffer_);
    if (n <= 0) {
      ended_ = true;
      failed_ = n < 0;
      return false;
    }
    pos_ = 0;
    len_ = static_cast<std::size_t>(n);
    return true;
  }

  ByteSource& source_;
  const bool eof_byte_ends_;
  unsigned char buffer_[16 * 1024];
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace orglist

#endif  // ORGLIST_SHEET_SHEET_TEXT_H_
