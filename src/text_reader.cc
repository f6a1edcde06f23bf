#include "text_reader.h"

namespace orglist {

// Refills the empty buffer from the start. Returns false at the end of the data.
bool TextReader::fill() {
  pos_ = len_ = 0;
  if (source_done_) return false;
  const std::ptrdiff_t n = source_->read(buffer_, capacity_);
  if (n > 0) {
    len_ = static_cast<std::size_t>(n);
    return true;
  }
  source_done_ = true;
  source_failed_ = n < 0;
  return false;
}

// The CR at pos_ is one LF if the next raw byte is LF, else an ordinary byte.
// A CR that is the last byte of the data, or stands before a failed read or a
// 0x1A, is ordinary too.
int TextReader::peek_after_cr() {
  if (pos_ + 1 == len_ && !source_done_) {
    // Keep the CR at the front and read its follower behind it.
    buffer_[0] = kCr;
    pos_ = 0;
    len_ = 1;
    const std::ptrdiff_t n = source_->read(buffer_ + 1, capacity_ - 1);
    if (n > 0) {
      len_ += static_cast<std::size_t>(n);
    } else {
      source_done_ = true;
      source_failed_ = n < 0;
    }
  }
  cr_pairs_with_lf_ = pos_ + 1 < len_ && buffer_[pos_ + 1] == kLf;
  return cr_pairs_with_lf_ ? kLf : kCr;
}

// Nothing at or after a 0x1A is ever read: the source is given up for good.
int TextReader::end_at_eof_byte() {
  source_done_ = true;
  pos_ = len_ = 0;
  return kEnd;
}

}  // namespace orglist
