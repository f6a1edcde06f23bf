#include "text_reader.h"

namespace orglist {

// Refills the empty buffer with the next text bytes. Returns false at the end
// of the data. A CR at the end of a block is held back until the byte after
// it shows whether it starts a CR LF pair, so a block may hold nothing to
// deliver and the next one is read at once.
bool TextReader::fill() {
  pos_ = len_ = 0;
  while (len_ == 0) {
    std::size_t start = 0;
    if (held_cr_) {
      buffer_[start++] = kCr;
      held_cr_ = false;
    }
    if (source_done_) {
      len_ = start;  // a held CR before the end of the data is an ordinary byte
      return len_ > 0;
    }
    const std::ptrdiff_t n = source_->read(buffer_ + start, capacity_ - start);
    if (n <= 0) {
      source_done_ = true;
      source_failed_ = n < 0;
      len_ = start;
      return len_ > 0;
    }
    len_ = translate(start + static_cast<std::size_t>(n));
  }
  return true;
}

// Translates the raw bytes at the front of the buffer in place and returns
// how many text bytes they make. Nothing at or after a 0x1A is ever read: the
// source is given up for good.
std::size_t TextReader::translate(std::size_t raw_length) {
  std::size_t out = 0;
  for (std::size_t in = 0; in < raw_length; ++in) {
    const unsigned char byte = buffer_[in];
    if (byte == kEndOfFile) {
      source_done_ = true;
      eof_byte_ = true;
      bytes_after_eof_byte_ = in + 1 < raw_length;
      break;
    }
    if (byte == kCr) {
      if (in + 1 == raw_length) {
        held_cr_ = true;
        break;
      }
      if (buffer_[in + 1] == kLf) continue;  // the LF that follows stands for the pair
    }
    buffer_[out++] = byte;
  }
  return out;
}

bool TextReader::has_bytes_after_eof_byte() {
  if (!eof_byte_ || bytes_after_eof_byte_ || source_ == nullptr) return bytes_after_eof_byte_;
  unsigned char byte;
  bytes_after_eof_byte_ = source_->read(&byte, 1) > 0;
  source_ = nullptr;  // asked once; the answer stays
  return bytes_after_eof_byte_;
}

}  // namespace orglist
