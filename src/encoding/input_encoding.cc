#include "encoding/input_encoding.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

#include "encoding/big5.h"
#include "encoding/cp950.h"
#include "encoding/utf8.h"

namespace orglist {
namespace {

constexpr unsigned char kQuestionMark = 0x3F;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kEndOfFile = 0x1A;

constexpr unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
constexpr unsigned char kUtf16LeMark[] = {0xFF, 0xFE};
constexpr unsigned char kUtf16BeMark[] = {0xFE, 0xFF};

using Status = Decoded::Status;

char32_t utf16_unit(const unsigned char* bytes, bool big_endian) {
  return big_endian ? char32_t{bytes[0]} << 8 | bytes[1] : char32_t{bytes[1]} << 8 | bytes[0];
}

// A surrogate without its partner is malformed on its own, and the unit
// after it starts the next character.
Decoded decode_utf16(const unsigned char* bytes, std::size_t size, bool big_endian) {
  if (size < 2) return {Status::kShort, size, 0};
  const char32_t unit = utf16_unit(bytes, big_endian);
  if (unit < 0xD800 || unit > 0xDFFF) return {Status::kCharacter, 2, unit};
  if (unit >= 0xDC00) return {Status::kMalformed, 2, unit};
  if (size < 4) return {Status::kShort, size, unit};
  const char32_t second = utf16_unit(bytes + 2, big_endian);
  if (second < 0xDC00 || second > 0xDFFF) return {Status::kMalformed, 2, unit};
  return {Status::kCharacter, 4, 0x10000 + ((unit - 0xD800) << 10) + (second - 0xDC00)};
}

// What a character cut short by the end of the data is: a UTF-8 sequence as
// far as it went, a UTF-16 surrogate whose partner never came, or a byte
// without its second.
Decoded short_at_end(const Decoded& cut, bool utf16) {
  if (!utf16) return {Status::kMalformed, cut.size, 0};
  if (cut.size >= 2) return {Status::kMalformed, 2, cut.code};
  return {Status::kMalformed, 1, 0};
}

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
  begin_read();
  std::size_t at = 0;
  if (holding_) {
    put_byte(buffer, at, held_);
    holding_ = false;
  }
  for (;;) {
    if (phase_ == Phase::kMark) {
      if (!asked_rewind_) {
        // Asked before anything is read: a source that can go back to where
        // reading began can be looked through first and then read again.
        asked_rewind_ = true;
        can_rewind_ = requested_ == InputEncoding::kAuto && raw_->rewind();
        if (can_rewind_) enough_ = kBlockBytes;
      }
      if (!take_mark()) fill();
      continue;
    }
    if (phase_ == Phase::kDetect) {
      if (can_rewind_) {
        scan_and_rewind();
        continue;
      }
      if (const std::size_t served = detect(buffer, capacity); served > 0) {
        return static_cast<std::ptrdiff_t>(served);
      }
      continue;
    }
    if (skip_ > 0) {
      if (pos_ == len_ && ended()) {
        skip_ = 0;
        continue;
      }
      if (pos_ == len_) fill();
      const std::size_t dropped = std::min(skip_, len_ - pos_);
      pos_ += dropped;
      skip_ -= dropped;
      continue;
    }
    at += convert(buffer + at, capacity - at);
    if (at > 0) return static_cast<std::ptrdiff_t>(at);
    if (raw_failed_) return -1;
    if (raw_end_) return 0;
    if (mode_ == Mode::kPass && pos_ == len_) {
      // Nothing is held back: the file's bytes can go straight to the caller.
      const std::ptrdiff_t n = raw_->read(buffer, capacity);
      if (n > 0) return n;
      (n == 0 ? raw_end_ : raw_failed_) = true;
    } else {
      fill();
    }
  }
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
    Mode mode;
    FoundEncoding found;
  } marks[] = {
      {kUtf8Mark, sizeof kUtf8Mark, utf8, Mode::kUtf8, FoundEncoding::kUtf8WithMark},
      {kUtf16LeMark, sizeof kUtf16LeMark, utf16, Mode::kUtf16Le, FoundEncoding::kUtf16Le},
      {kUtf16BeMark, sizeof kUtf16BeMark, utf16, Mode::kUtf16Be, FoundEncoding::kUtf16Be},
  };
  const std::size_t size = len_ - pos_;
  for (const auto& mark : marks) {
    const std::size_t n = std::min(size, mark.size);
    if (!mark.wanted || std::memcmp(block_.data() + pos_, mark.bytes, n) != 0) continue;
    if (n < mark.size) {
      if (!ended()) return false;
      continue;
    }
    pos_ += mark.size;
    if (mark.mode == Mode::kUtf8 && requested_ == InputEncoding::kAuto) {
      // The text after it may yet show a stray mark before Big5.
      utf8_mark_ = true;
      found_ = FoundEncoding::kUtf8WithMark;
      phase_ = Phase::kDetect;
    } else {
      decide(mark.mode, mark.found);
    }
    return true;
  }
  switch (requested_) {
    case InputEncoding::kUtf8:
      decide(Mode::kUtf8, FoundEncoding::kUtf8);
      break;
    case InputEncoding::kUtf16:
      decide(Mode::kUtf16Le, FoundEncoding::kUtf16Le);
      break;
    case InputEncoding::kAuto:
      phase_ = Phase::kDetect;
      break;
    case InputEncoding::kBig5:
      decide(Mode::kPass, FoundEncoding::kBig5);
      break;
  }
  return true;
}

// Serves the text below 0x80 that comes first, and returns how much it
// served; once a byte above ASCII is next, serves nothing and either decides
// or reads more to decide on.
std::size_t ConvertingSource::detect(unsigned char* out, std::size_t capacity) {
  const Mode plain_mode = utf8_mark_ ? Mode::kUtf8 : Mode::kPass;
  const FoundEncoding plain = utf8_mark_ ? FoundEncoding::kUtf8WithMark : FoundEncoding::kBig5;
  if (!looking_) {
    std::size_t served = 0;
    const std::size_t most = std::min(capacity, len_ - pos_);
    while (served < most && block_[pos_ + served] < 0x80) {
      put_byte(out, served, block_[pos_ + served]);
    }
    pos_ += served;
    if (served > 0) return served;
    // After a 0x1A nothing is data: no text decides anything.
    if (past_end_ || (pos_ == len_ && ended())) {
      decide(plain_mode, plain);
      return 0;
    }
    if (pos_ == len_) {
      fill();
      return 0;
    }
    looking_ = true;
  }

  const unsigned char* bytes = block_.data() + pos_;
  std::size_t size = len_ - pos_;
  bool data_ends = raw_end_;
  if (const void* eof = std::memchr(bytes, kEndOfFile, size)) {
    size = static_cast<std::size_t>(static_cast<const unsigned char*>(eof) - bytes);
    data_ends = true;
  }
  look(bytes, size);
  // The text goes on past what can be looked at: 64 KiB from the first byte
  // above ASCII are in view.
  const bool no_more = raw_failed_ || (pos_ == 0 && len_ == block_.size());
  if (!data_ends && !no_more && !settled()) {
    fill();
    return 0;
  }
  conclude(size, data_ends);
  return 0;
}

// A source that can be read again: looks through it from where the block
// stands (past any mark), reading on past text below 0x80, until the text
// settles it, 64 KiB of characters above ASCII have been judged or the data
// ends; decides; and goes back to read it again from the start. Only the
// bytes not judged yet, part of one character, are kept from block to block.
void ConvertingSource::scan_and_rewind() {
  std::size_t size = 0;
  bool data_ends = false;
  for (;;) {
    const unsigned char* bytes = block_.data() + pos_;
    size = len_ - pos_;
    data_ends = raw_end_;
    if (const void* eof = std::memchr(bytes, kEndOfFile, size)) {
      size = static_cast<std::size_t>(static_cast<const unsigned char*>(eof) - bytes);
      data_ends = true;
    }
    look(bytes, size);
    if (settled() || data_ends || raw_failed_ || judged_above_ascii() >= enough_) break;
    // Keeps what a look still going has yet to judge: part of a character.
    std::size_t judged = std::numeric_limits<std::size_t>::max();
    if (!not_utf8_ && utf8_above_ascii_ < enough_) judged = utf8_seen_;
    if (!not_big5_ && big5_above_ascii_ < enough_) judged = std::min(judged, big5_seen_);
    utf8_seen_ -= std::min(utf8_seen_, judged);
    big5_seen_ -= std::min(big5_seen_, judged);
    pos_ += judged;
    fill();
  }
  conclude(size, data_ends);
  pos_ = len_ = 0;
  raw_end_ = false;
  raw_failed_ = !raw_->rewind();
  // The mark is read again, and dropped again.
  skip_ = utf8_mark_ ? sizeof kUtf8Mark : 0;
}

// Looks at the `size` bytes in view, as UTF-8 and as Big5, from where each
// stopped up to where a character runs past them, the text proves not to be
// that encoding, or enough of it has been judged.
void ConvertingSource::look(const unsigned char* bytes, std::size_t size) {
  while (!not_utf8_ && utf8_seen_ < size && utf8_above_ascii_ < enough_) {
    if (bytes[utf8_seen_] < 0x80) {
      ++utf8_seen_;
      continue;
    }
    const Decoded d = decode_utf8(bytes + utf8_seen_, size - utf8_seen_);
    if (d.status == Status::kShort) break;
    if (d.status == Status::kMalformed) {
      not_utf8_ = true;
    } else {
      utf8_seen_ += d.size;
      utf8_above_ascii_ += d.size;
    }
  }
  while (!not_big5_ && big5_seen_ < size && big5_above_ascii_ < enough_) {
    const unsigned char byte = bytes[big5_seen_];
    if (byte < 0x80) {
      ++big5_seen_;
    } else if (!is_big5_lead(byte)) {
      not_big5_ = true;
    } else if (big5_seen_ + 1 == size) {
      break;
    } else if (const char16_t c = cp950::character_of(byte, bytes[big5_seen_ + 1]);
               c != 0 && !cp950::is_user_defined(c)) {
      // A user-defined character is no sign of Big5: its pairs are where
      // UTF-8 text often falls.
      big5_seen_ += 2;
      big5_above_ascii_ += 2;
    } else {
      not_big5_ = true;
    }
  }
}

// How many bytes of characters above ASCII have been judged, as far as both
// encodings still in question got.
std::size_t ConvertingSource::judged_above_ascii() const {
  std::size_t judged = std::numeric_limits<std::size_t>::max();
  if (!not_utf8_) judged = utf8_above_ascii_;
  if (!not_big5_) judged = std::min(judged, big5_above_ascii_);
  return judged;
}

// Decides on what was looked at: the `size` bytes in view, which end the
// data when `data_ends`.
void ConvertingSource::conclude(std::size_t size, bool data_ends) {
  // A look that judged enough stopped before the end of what is in view.
  const bool utf8_cut = !not_utf8_ && utf8_seen_ < size && utf8_above_ascii_ < enough_;
  const bool big5_cut = !not_big5_ && big5_seen_ < size && big5_above_ascii_ < enough_;
  // A character cut off by the end of the data is malformed; one cut off by
  // what could be looked at may yet be whole.
  const bool utf8 = !not_utf8_ && !(data_ends && utf8_cut);
  const bool big5 = !not_big5_ && !(data_ends && big5_cut);
  if (utf8_mark_) {
    if (!utf8 && big5) {
      stray_utf8_mark_ = true;
      decide(Mode::kPass, FoundEncoding::kBig5);
    } else {
      decide(Mode::kUtf8, FoundEncoding::kUtf8WithMark);
    }
  } else if (utf8 && !big5) {
    decide(Mode::kUtf8, FoundEncoding::kUtf8);
  } else {
    decide(Mode::kPass, FoundEncoding::kBig5);
  }
}

void ConvertingSource::decide(Mode mode, FoundEncoding found) {
  mode_ = mode;
  found_ = found;
  phase_ = Phase::kConvert;
}

// Converts whole characters from the block into `out` (room for `capacity`
// bytes) and returns how many bytes it wrote. A pair that does not fit whole
// leaves its second byte held for the next read.
std::size_t ConvertingSource::convert(unsigned char* out, std::size_t capacity) {
  std::size_t at = 0;
  if (mode_ == Mode::kPass) {
    at = std::min(capacity, len_ - pos_);
    std::memcpy(out, block_.data() + pos_, at);
    pos_ += at;
    return at;
  }
  const bool utf16 = mode_ != Mode::kUtf8;
  const bool big_endian = mode_ == Mode::kUtf16Be;
  while (at < capacity && pos_ < len_) {
    const unsigned char* bytes = block_.data() + pos_;
    if (!utf16 && bytes[0] < 0x80) {
      put_byte(out, at, bytes[0]);
      ++pos_;
      continue;
    }
    const std::size_t size = len_ - pos_;
    Decoded d = utf16 ? decode_utf16(bytes, size, big_endian) : decode_utf8(bytes, size);
    if (d.status == Status::kShort) {
      // The rest of it comes with the next read; after a failed read, never.
      if (!raw_end_) break;
      d = short_at_end(d, utf16);
    }
    if (d.status == Status::kMalformed) {
      note(Unconvertible::Why::kMalformed, d.code, bytes, d.size);
      put_byte(out, at, kQuestionMark);
    } else if (d.code < 0x80) {
      put_byte(out, at, static_cast<unsigned char>(d.code));
    } else if (const std::uint16_t pair = cp950::pair_for(d.code); pair != 0) {
      put_byte(out, at, static_cast<unsigned char>(pair >> 8));
      const auto second = static_cast<unsigned char>(pair & 0xFF);
      if (at < capacity) {
        put_byte(out, at, second);
      } else {
        held_ = second;
        holding_ = true;
      }
    } else {
      note(Unconvertible::Why::kLacking, d.code, bytes, d.size);
      put_byte(out, at, kQuestionMark);
    }
    pos_ += d.size;
  }
  return at;
}

void ConvertingSource::put_byte(unsigned char* out, std::size_t& at, unsigned char byte) {
  out[at++] = byte;
  track(byte);
}

// Forgets what the last read served, before the next one serves anything.
void ConvertingSource::begin_read() {
  const std::size_t words = (served_ + kWordBits - 1) / kWordBits;
  std::fill_n(line_ends_.begin(), words, 0);
  std::fill_n(places_.begin(), words, 0);
  served_ = 0;
  read_line_ = line_;
  read_column_ = column_;
}

void ConvertingSource::track(unsigned char byte) {
  const std::uint64_t bit = std::uint64_t{1} << (served_ % kWordBits);
  if (byte == kLf) line_ends_[served_ / kWordBits] |= bit;
  ++served_;
  if (byte == kLf) {
    ++line_;
    column_ = 0;
    return;
  }
  ++column_;
  if (byte == kEndOfFile) past_end_ = true;
}

// Called before the `?` that stands for it is put.
void ConvertingSource::note(Unconvertible::Why why, char32_t code, const unsigned char* bytes,
                            std::size_t size) {
  if (past_end_) return;
  if (unconvertible_count_ < kKeptUnconvertible) {
    Unconvertible& place = unconvertible_[unconvertible_count_];
    place.why = why;
    place.line = line_;
    place.column = column_ + 1;
    place.code = code;
    place.size = static_cast<std::uint8_t>(std::min(size, place.bytes.size()));
    std::memcpy(place.bytes.data(), bytes, place.size);
  }
  ++unconvertible_count_;
  places_[served_ / kWordBits] |= std::uint64_t{1} << (served_ % kWordBits);
}

UnconvertibleRead ConvertingSource::unconvertible_through(std::int64_t line,
                                                          std::int64_t column) const {
  // Where the first byte not taken stands among those the last read served.
  std::size_t from = 0;
  if (line == read_line_) {
    from = column > read_column_ ? static_cast<std::size_t>(column - read_column_) : 0;
  } else if (line > read_line_) {
    from = served_;
    std::int64_t lines = line - read_line_;
    for (std::size_t word = 0; word * kWordBits < served_; ++word) {
      std::uint64_t ends = line_ends_[word];
      const auto here = static_cast<std::int64_t>(std::popcount(ends));
      if (here < lines) {
        lines -= here;
        continue;
      }
      // The LF that ends the line before `line` is in this word.
      while (--lines > 0) ends &= ends - 1;
      const std::size_t lf = word * kWordBits + static_cast<std::size_t>(std::countr_zero(ends));
      from = lf + 1 + static_cast<std::size_t>(column);
      break;
    }
  }
  from = std::min(from, served_);
  std::size_t unread = 0;
  for (std::size_t at = from; at < served_;) {
    // The bits from `at` to the end of its word, or to served_.
    const std::size_t word = at / kWordBits;
    const std::size_t end = std::min(served_, (word + 1) * kWordBits);
    std::uint64_t bits = places_[word] >> (at % kWordBits);
    const std::size_t width = end - at;
    if (width < kWordBits) bits &= (std::uint64_t{1} << width) - 1;
    unread += static_cast<std::size_t>(std::popcount(bits));
    at = end;
  }
  const std::span<const Unconvertible> kept = unconvertible();
  std::size_t kept_read = 0;
  while (kept_read < kept.size() &&
         (kept[kept_read].line < line ||
          (kept[kept_read].line == line && kept[kept_read].column <= column))) {
    ++kept_read;
  }
  return {kept.first(kept_read), unconvertible_count_ - unread};
}

}  // namespace orglist
