#include "organisation/text_reader.h"

#include <cstring>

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
  if (const void* eof = std::memchr(buffer_, kEndOfFile, raw_length)) {
    const std::size_t at = static_cast<const unsigned char*>(eof) - buffer_;
    source_done_ = true;
    eof_byte_ = true;
    bytes_after_eof_byte_ = at + 1 < raw_length;
    raw_length = at;
  }
  // Runs between CRs move down over the CRs dropped before them.
  const unsigned char* in = buffer_;
  const unsigned char* const end = buffer_ + raw_length;
  unsigned char* out = buffer_;
  while (in < end) {
    const auto* cr = static_cast<const unsigned char*>(std::memchr(in, kCr, end - in));
    const unsigned char* run_end = cr != nullptr ? cr : end;
    if (out != in) std::memmove(out, in, run_end - in);
    out += run_end - in;
    if (cr == nullptr) break;
    if (cr + 1 == end) {
      // Unless the data ends here, the next block tells what this CR is.
      if (source_done_) {
        *out++ = kCr;
      } else {
        held_cr_ = true;
      }
      break;
    }
    if (cr[1] != kLf) *out++ = kCr;  // a CR LF pair leaves only its LF
    in = cr + 1;
  }
  return out - buffer_;
}

TextReader::LineStop TextReader::read_line(unsigned char* out, std::size_t max,
                                           std::size_t& taken) {
  taken = 0;
  for (;;) {
    if (pos_ == len_ && !fill()) return LineStop::kEnd;
    const unsigned char* start = buffer_ + pos_;
    const std::size_t available = len_ - pos_;
    const std::size_t room = max - taken;
    // A LF right after the last byte that fits still ends the line.
    const std::size_t look = available < room + 1 ? available : room + 1;
    if (const void* lf = std::memchr(start, kLf, look)) {
      const std::size_t n = static_cast<const unsigned char*>(lf) - start;
      std::memcpy(out + taken, start, n);
      taken += n;
      pos_ += n + 1;
      return LineStop::kLineEnd;
    }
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
