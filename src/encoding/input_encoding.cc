#include "encoding/input_encoding.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "encoding/big5_conversion.h"
#include "encoding/text_mode.h"

namespace orglist {
namespace {

using text_mode::kEndOfFile;

constexpr unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
constexpr unsigned char kUtf16LeMark[] = {0xFF, 0xFE};
constexpr unsigned char kUtf16BeMark[] = {0xFE, 0xFF};

}  // namespace

ConvertingSource::ConvertingSource(ByteSource& raw, InputEncoding encoding)
    : raw_(&raw),
      requested_(encoding),
      phase_(encoding == InputEncoding::kBig5 ? Phase::kConvert : Phase::kMark) {}

ConvertingSource::ConvertingSource(std::unique_ptr<ByteSource> raw, InputEncoding encoding)
    : ConvertingSource(*raw, encoding) {
  owned_ = std::move(raw);
}

std::ptrdiff_t ConvertingSource::read(unsigned char* buffer, std::size_t capacity) {
  capacity = std::min(capacity, kBlockBytes);
  record_.begin_read();
  std::size_t at = 0;
  if (held_.waiting) {
    buffer[at++] = held_.byte;
    held_.waiting = false;
  }
  for (;;) {
    if (phase_ == Phase::kMark) {
      if (!take_mark()) fill();
      continue;
    }
    if (phase_ == Phase::kDetect) {
      if (const std::size_t served = detect(buffer, capacity); served > 0) {
        return serve(buffer, served);
      }
      continue;
    }
    convert(buffer, at, capacity);
    if (at > 0) return serve(buffer, at);
    if (raw_failed_) return -1;
    if (raw_end_) return 0;
    if (passes_as_is() && pos_ == len_) {
      // Nothing is held back: the file's bytes can go straight to the caller.
      const std::ptrdiff_t n = raw_->read(buffer, capacity);
      if (n > 0) return n;
      (n == 0 ? raw_end_ : raw_failed_) = true;
    } else {
      fill();
    }
  }
}

// Hands the `size` bytes of a read over, recorded. Big5 that passes as it is
// holds no place, ever, so once the file is known to be Big5 nothing is
// recorded; nor is text served unconverted, which is only ever UTF-8 or
// Big5, once it is known.
std::ptrdiff_t ConvertingSource::serve(const unsigned char* buffer, std::size_t size) {
  const bool records = unconverted_utf8_
                           ? is_utf16(found_)
                           : phase_ != Phase::kConvert || found_ != FoundEncoding::kBig5;
  if (records) record_.end_read(buffer, size);
  return static_cast<std::ptrdiff_t>(size);
}

// Never called on a full block: a full block always decides (detect), and
// otherwise what is left unserved or unjudged is at most part of one
// character.
void ConvertingSource::fill() {
  if (pos_ > 0) {
    std::memmove(block_.data(), block_.data() + pos_, len_ - pos_);
    len_ -= pos_;
    pos_ = 0;
  }
  const std::ptrdiff_t n = raw_->read(block_.data() + len_, block_.size() - len_);
  if (n > 0) {
    len_ += static_cast<std::size_t>(n);
  } else if (n == 0) {
    raw_end_ = true;
  } else {
    raw_failed_ = true;
  }
}

// Returns false while the bytes read so far start a mark but end before its
// end. The marks differ in their first byte, so at most one can match.
bool ConvertingSource::take_mark() {
  const bool utf8 = requested_ == InputEncoding::kUtf8 || requested_ == InputEncoding::kAuto;
  const bool utf16 = requested_ == InputEncoding::kUtf16 || requested_ == InputEncoding::kAuto;
  const struct {
    const unsigned char* bytes;
    std::size_t size;
    bool wanted;
    FoundEncoding found;
  } marks[] = {
      {kUtf8Mark, sizeof kUtf8Mark, utf8, FoundEncoding::kUtf8WithMark},
      {kUtf16LeMark, sizeof kUtf16LeMark, utf16, FoundEncoding::kUtf16Le},
      {kUtf16BeMark, sizeof kUtf16BeMark, utf16, FoundEncoding::kUtf16Be},
  };
  // Judging stops at the end of the block: 64 KiB from the first byte above
  // ASCII, from a file as from a pipe.
  const std::size_t enough = EncodingDetector::kNoLimit;
  const std::size_t size = len_ - pos_;
  for (const auto& mark : marks) {
    const std::size_t n = std::min(size, mark.size);
    if (!mark.wanted || std::memcmp(block_.data() + pos_, mark.bytes, n) != 0) continue;
    if (n < mark.size) {
      if (!ended()) return false;
      continue;
    }
    pos_ += mark.size;
    if (is_utf8(mark.found) && requested_ == InputEncoding::kAuto) {
      // The text after it may yet show a stray mark before Big5.
      utf8_mark_ = true;
      found_ = FoundEncoding::kUtf8WithMark;
      detector_.start(true, enough);
      phase_ = Phase::kDetect;
    } else {
      decide(mark.found);
    }
    return true;
  }
  switch (requested_) {
    case InputEncoding::kUtf8:
      decide(FoundEncoding::kUtf8);
      break;
    case InputEncoding::kUtf16:
      decide(FoundEncoding::kUtf16Le);
      break;
    case InputEncoding::kAuto:
      detector_.start(false, enough);
      phase_ = Phase::kDetect;
      break;
    case InputEncoding::kBig5:
      decide(FoundEncoding::kBig5);
      break;
  }
  return true;
}

// Serves the text below 0x80 that comes first, and returns how much it
// served; once a byte above ASCII is next, serves nothing and either
// decides or reads more to decide on.
std::size_t ConvertingSource::detect(unsigned char* out, std::size_t capacity) {
  if (!looking_) {
    std::size_t served = 0;
    const std::size_t most = std::min(capacity, len_ - pos_);
    while (served < most && block_[pos_ + served] < 0x80) {
      out[served] = block_[pos_ + served];
      if (out[served++] == kEndOfFile) eof_byte_served_ = true;
    }
    pos_ += served;
    if (served > 0) return served;
    // After a 0x1A nothing is data: no text decides anything.
    if (eof_byte_served_ || (pos_ == len_ && ended())) {
      decide(utf8_mark_ ? FoundEncoding::kUtf8WithMark : FoundEncoding::kBig5);
      return 0;
    }
    if (pos_ == len_) {
      fill();
      return 0;
    }
    looking_ = true;
  }
  bool data_ends = false;
  const std::size_t size = look_in_block(data_ends);
  // The text goes on past what can be looked at: 64 KiB from the first byte
  // above ASCII are in view.
  const bool no_more = raw_failed_ || (pos_ == 0 && len_ == block_.size());
  if (!data_ends && !no_more && !detector_.settled()) {
    fill();
    return 0;
  }
  conclude(size, data_ends);
  return 0;
}

// Looks at the bytes of the block from pos_ up to a 0x1A, if one is there,
// and returns how many that is; `data_ends` when they end the data.
std::size_t ConvertingSource::look_in_block(bool& data_ends) {
  const unsigned char* bytes = block_.data() + pos_;
  std::size_t size = len_ - pos_;
  data_ends = raw_end_;
  if (const void* eof = std::memchr(bytes, kEndOfFile, size)) {
    size = static_cast<std::size_t>(static_cast<const unsigned char*>(eof) - bytes);
    data_ends = true;
  }
  detector_.look(bytes, size);
  return size;
}

void ConvertingSource::conclude(std::size_t size, bool data_ends) {
  switch (detector_.conclude(size, data_ends)) {
    case EncodingDetector::Verdict::kUtf8:
      decide(utf8_mark_ ? FoundEncoding::kUtf8WithMark : FoundEncoding::kUtf8);
      return;
    case EncodingDetector::Verdict::kBig5AfterStrayMark:
      stray_utf8_mark_ = true;
      break;
    case EncodingDetector::Verdict::kBig5:
      break;
  }
  decide(FoundEncoding::kBig5);
}

void ConvertingSource::decide(FoundEncoding found) {
  found_ = found;
  phase_ = Phase::kConvert;
}

// Converts whole characters from the block into `out` from `at` on, up to
// `capacity`.
void ConvertingSource::convert(unsigned char* out, std::size_t& at, std::size_t capacity) {
  if (passes_as_is()) {
    const std::size_t n = std::min(capacity - at, len_ - pos_);
    std::memcpy(out + at, block_.data() + pos_, n);
    pos_ += n;
    at += n;
    return;
  }
  // After a failed read, what is cut short is never completed either, but
  // the read that failed is passed on instead.
  const TextCursor in{block_.data(), pos_, len_, raw_end_};
  Big5Out to{out, at, capacity, held_};
  convert_to_big5(found_, in, to, record_);
}

}  // namespace orglist
