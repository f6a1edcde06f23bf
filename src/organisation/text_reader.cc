#include "organisation/text_reader.h"

#include <cstring>

namespace orglist {

// Refills the empty buffer with the next bytes and finds its first NUL.
// Returns false at the end of the data.
bool TextReader::fill() {
  const bool filled = fill_block();
  const void* nul = std::memchr(buffer_, '\0', len_);
  nul_at_ = nul != nullptr ? static_cast<const unsigned char*>(nul) - buffer_ : len_;
  return filled;
}

std::size_t TextReader::visible_before_nul(std::size_t size) {
  const unsigned char* start = buffer_ + pos_;
  const void* nul = std::memchr(start, '\0', size);
  const std::size_t after = pos_ + size;
  const void* next = std::memchr(buffer_ + after, '\0', len_ - after);
  nul_at_ = next != nullptr ? static_cast<const unsigned char*>(next) - buffer_ : len_;
  return nul != nullptr ? static_cast<const unsigned char*>(nul) - start : size;
}

// Refills the empty buffer with the next bytes. Returns false at the end of
// the data. A CR at the end of a block is held back until the next block
// shows whether it starts a CR LF pair, so a block may hold nothing to
// deliver and the next one is read at once.
bool TextReader::fill_block() {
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
    len_ = settle(start + static_cast<std::size_t>(n));
  }
  return true;
}

// Ends the `raw_length` bytes at the front of the buffer at a 0x1A, and holds
// back a CR that ends them while more data may follow. Returns how many bytes
// stay. Nothing at or after a 0x1A is ever read: the source is given up for
// good.
std::size_t TextReader::settle(std::size_t raw_length) {
  if (const void* eof = std::memchr(buffer_, kEndOfFile, raw_length)) {
    const std::size_t at = static_cast<const unsigned char*>(eof) - buffer_;
    source_done_ = true;
    eof_byte_ = true;
    bytes_after_eof_byte_ = at + 1 < raw_length;
    raw_length = at;
  }
  if (raw_length > 0 && buffer_[raw_length - 1] == kCr && !source_done_) {
    held_cr_ = true;
    --raw_length;
  }
  return raw_length;
}

// The rest of read_line: a line that runs past the buffer, or is longer than
// `max`, or the end of the data.
TextReader::LineStop TextReader::read_line_on(unsigned char* out, std::size_t max,
                                              std::size_t& taken) {
  taken = 0;
  for (;;) {
    if (pos_ == len_ && !fill()) return LineStop::kEnd;
    const std::size_t room = max - taken;
    if (const std::size_t text = take_to_line_end(out + taken, room); text != kNoLineEnd) {
      taken += text;
      return LineStop::kLineEnd;
    }
    const unsigned char* start = buffer_ + pos_;
    const std::size_t available = len_ - pos_;
    // No line end within reach: none of the first room bytes, nor the last
    // byte of the buffer, is the CR of a CR LF pair, so each is a byte of text.
    if (available > room) {
      std::memcpy(out + taken, start, room);
      taken = max;
      pos_ += room;
      return LineStop::kFull;
    }
    std::memcpy(out + taken, start, available);
    taken += available;
    pos_ = len_;
  }
}

bool TextReader::has_bytes_after_eof_byte() {
  if (!eof_byte_ || bytes_after_eof_byte_ || source_ == nullptr) return bytes_after_eof_byte_;
  unsigned char byte;
  bytes_after_eof_byte_ = source_->read(&byte, 1) > 0;
  source_ = nullptr;  // asked once; the answer stays
  return bytes_after_eof_byte_;
}

}  // namespace orglist
