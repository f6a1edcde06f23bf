#include "fix/fixed_source.h"

#include <cstring>

#include "encoding/big5.h"
#include "encoding/digits.h"
#include "encoding/text_mode.h"
#include "encoding/utf8.h"
#include "organisation/count_syntax.h"

namespace orglist {
namespace {

// Stands for the half unit at the end of a UTF-16 file: no character.
constexpr std::uint32_t kNoCharacter = 0xFFFFFFFF;

// A unit of a count line in 0-9, to its count. Its line end is no blank
// here, as the number must stand on the line the check named.
CountChar ascii_count_char(std::uint32_t value) {
  return value < 0x80 && value != text_mode::kLf ? count_char(static_cast<int>(value))
                                                 : CountChar{};
}

// In increasing line order, each after line `after`.
bool in_line_order(const LineFixes& fixes, std::int64_t after = 0) {
  std::int64_t last = after;
  for (const LineFix& fix : fixes.fixes()) {
    if (fix.line <= last) return false;
    last = fix.line;
  }
  return true;
}

}  // namespace

FixedSource::FixedSource(ByteSource& raw, FoundEncoding encoding, const LineFixes& fixes,
                         FixSupply* more)
    : raw_(raw),
      fixes_(fixes),
      more_(more),
      unit_size_(is_utf16(encoding) ? 2 : 1),
      big_endian_(encoding == FoundEncoding::kUtf16Be),
      big5_(encoding == FoundEncoding::kBig5),
      ordered_(in_line_order(fixes) && (fixes.complete() || more != nullptr)) {
  reset();
}

void FixedSource::reset() {
  state_ = ordered_ ? State::kPass : State::kMismatch;
  line_ = 1;
  batch_ = fixes_;
  next_ = 0;
  made_before_ = 0;
  last_line_changed_ = 0;
  raw_taken_ = 0;
  in_pos_ = in_len_ = 0;
  raw_ended_ = false;
  staged_pos_ = staged_len_ = 0;
  for (std::size_t i = 0; i < fixes_.fixes().size(); ++i) old_[i] = OldCount{};
  if (state_ == State::kPass) at_line_start();
}

bool FixedSource::rewind() {
  if (!raw_.rewind()) return false;
  reset();
  return true;
}

std::ptrdiff_t FixedSource::read(unsigned char* buffer, std::size_t capacity) {
  for (;;) {
    if (staged_pos_ < staged_len_) {
      std::size_t n = staged_len_ - staged_pos_;
      if (n > capacity) n = capacity;
      std::memcpy(buffer, staged_ + staged_pos_, n);
      staged_pos_ += n;
      return static_cast<std::ptrdiff_t>(n);
    }
    if (state_ == State::kDone) return 0;
    if (state_ == State::kMismatch || state_ == State::kFailed) return -1;
    staged_pos_ = staged_len_ = 0;
    while (staged_len_ + kMaxPerUnit <= kStagedBytes && state_ != State::kDone &&
           state_ != State::kMismatch && state_ != State::kFailed) {
      Unit unit;
      if (!next_unit(unit)) {
        if (state_ != State::kFailed) finish();
        break;
      }
      step(unit);
    }
    // Nothing of a file that cannot be fixed as a whole goes out.
    if (state_ == State::kMismatch || state_ == State::kFailed) return -1;
  }
}

bool FixedSource::next_unit(Unit& unit) {
  const std::size_t size = static_cast<std::size_t>(unit_size_);
  while (in_len_ - in_pos_ < size && !raw_ended_) {
    const std::size_t left = in_len_ - in_pos_;
    std::memmove(in_, in_ + in_pos_, left);
    in_pos_ = 0;
    in_len_ = left;
    const std::ptrdiff_t n = raw_.read(in_ + in_len_, kInBytes - in_len_);
    if (n < 0) {
      state_ = State::kFailed;
      return false;
    }
    if (n == 0) raw_ended_ = true;
    in_len_ += static_cast<std::size_t>(n);
    raw_taken_ += n;
  }
  const std::size_t available = in_len_ - in_pos_;
  if (available == 0) return false;
  unit.size = static_cast<std::uint8_t>(available < size ? available : size);
  for (std::size_t i = 0; i < unit.size; ++i) unit.bytes[i] = in_[in_pos_ + i];
  in_pos_ += unit.size;
  if (unit.size < size) {
    unit.value = kNoCharacter;
  } else if (size == 1) {
    unit.value = unit.bytes[0];
  } else {
    const unsigned char high = big_endian_ ? unit.bytes[0] : unit.bytes[1];
    const unsigned char low = big_endian_ ? unit.bytes[1] : unit.bytes[0];
    unit.value = static_cast<std::uint32_t>(high) << 8 | low;
  }
  return true;
}

// The next list of changes, once one that is not complete is made: found
// by reading `raw_` from its start, which then goes on where it stood.
bool FixedSource::take_next_fixes() {
  if (more_ == nullptr) {
    mismatch();
    return false;
  }
  const std::int64_t after = last_line_changed_;
  made_before_ += next_;
  next_ = 0;
  if (!more_->fixes_after(raw_, after, batch_) || !raw_.rewind()) {
    state_ = State::kFailed;
    return false;
  }
  unsigned char skipped[4096];
  for (std::int64_t left = raw_taken_; left > 0;) {
    const std::size_t want = left < static_cast<std::int64_t>(sizeof skipped)
                                 ? static_cast<std::size_t>(left)
                                 : sizeof skipped;
    const std::ptrdiff_t n = raw_.read(skipped, want);
    if (n <= 0) {
      state_ = State::kFailed;
      return false;
    }
    left -= n;
  }
  // A list that makes no headway would never end.
  if (!in_line_order(batch_, after) || (batch_.fixes().empty() && !batch_.complete())) {
    mismatch();
    return false;
  }
  return true;
}

void FixedSource::made_one() {
  last_line_changed_ = batch_.fixes()[next_].line;
  ++next_;
}

void FixedSource::at_line_start() {
  if (next_ == batch_.fixes().size() && !batch_.complete() && !take_next_fixes()) return;
  const auto fixes = batch_.fixes();
  if (next_ == fixes.size() || fixes[next_].line != line_) return;
  blank_line_empty_ = true;
  count_ = CountScanner();
  switch (fixes[next_].kind) {
    case LineFix::Kind::kWriteCount:
      state_ = State::kInCount;
      return;
    case LineFix::Kind::kRemoveBlankLine:
      state_ = State::kInBlankLine;
      return;
    case LineFix::Kind::kRewriteCount:
      char_size_ = 0;
      held_size_ = 0;
      tail_size_ = 0;
      state_ = State::kRewriting;
      return;
  }
}

void FixedSource::step(const Unit& unit) {
  switch (state_) {
    case State::kPass:
      emit(unit);
      if (unit.value == text_mode::kLf) {
        ++line_;
        at_line_start();
      } else if (unit.value == text_mode::kEndOfFile) {
        // The data ends here for every reader; a change past it fits nothing.
        state_ = State::kPastData;
      }
      return;
    case State::kPastData:
      emit(unit);
      return;
    case State::kInCount:
      if (const CountChar c = ascii_count_char(unit.value); count_.take(c)) {
        if (c.part == CountChar::Part::kBlank) {
          emit(unit);
        } else {
          take_old(unit.value);
        }
        return;
      }
      if (!count_.any_digits()) return mismatch();
      emit_new_count();
      made_one();
      state_ = State::kPass;
      // What ends the number is the rest of the line, as it stands.
      return step(unit);
    case State::kRewriting:
      return rewrite(unit);
    case State::kInBlankLine:
      if (unit.value == text_mode::kLf) {
        made_one();
        ++line_;
        state_ = State::kPass;
        at_line_start();
      } else if (ascii_count_char(unit.value).part == CountChar::Part::kBlank) {
        blank_line_empty_ = false;
      } else {
        mismatch();
      }
      return;
    case State::kDone:
    case State::kMismatch:
    case State::kFailed:
      return;
  }
}

// What a character of a count typed with a Chinese input method is: its
// full-width forms in Big5, UTF-8 and UTF-16, and ASCII.
CountChar FixedSource::count_char_at(const unsigned char* bytes, std::size_t size,
                                     std::uint32_t value) const {
  std::uint32_t code = value;  // as UTF-16, or ASCII
  if (unit_size_ == 1 && size > 1) {
    if (big5_) return big5_count_char(bytes, size);
    const Decoded d = decode_utf8(bytes, size);
    if (d.status != Decoded::Status::kCharacter) return {};
    code = d.code;
  }
  return code == kNoCharacter ? CountChar{} : count_char_of(code);
}

// On a count line typed full-width: leaves out its sign and digits, of
// either width, and the full-width spaces before them, and writes the new
// count in their place; blanks before the count and whatever follows it
// stay as they stand ("３ 個學系" becomes "3 個學系"), as on a count line in
// 0-9. Full-width spaces that end the line go with the count, as the reader
// would take them for text after it.
void FixedSource::rewrite(const Unit& unit) {
  if (unit.value == text_mode::kLf) {
    if (!count_.any_digits() || char_size_ > 0) return mismatch();
    for (std::size_t i = 0; i < tail_size_; ++i) staged_[staged_len_++] = tail_[i];
    emit(unit);
    made_one();
    ++line_;
    state_ = State::kPass;
    return at_line_start();
  }
  if (unit.value == text_mode::kEndOfFile || unit.size < unit_size_) return mismatch();
  // Gathers the bytes of one character: a Big5 pair, a UTF-8 sequence.
  if (char_size_ + unit.size > sizeof char_) return mismatch();
  for (std::size_t i = 0; i < unit.size; ++i) char_[char_size_++] = unit.bytes[i];
  if (unit_size_ == 1) {
    if (big5_) {
      if (char_size_ == 1 && is_big5_lead(char_[0])) return;  // its second byte comes next
    } else if (decode_utf8(char_, char_size_).status == Decoded::Status::kShort) {
      return;
    }
  }
  const std::size_t size = char_size_;
  char_size_ = 0;
  const bool first_digit = !count_.any_digits();
  const CountChar c = count_char_at(char_, size, unit.value);
  const bool ascii = size == static_cast<std::size_t>(unit_size_) && unit.value < 0x80;
  if (count_.take(c)) {
    // Blanks before the count stay; its sign and digits make way for the new one.
    if (c.part == CountChar::Part::kBlank && ascii) emit(unit);
    if (c.part == CountChar::Part::kDigit && first_digit) emit_new_count();
    return;
  }
  if (!count_.any_digits()) return mismatch();
  if (c.part == CountChar::Part::kBlank) {
    if (held_size_ + size > sizeof held_) return mismatch();
    for (std::size_t i = 0; i < size; ++i) held_[held_size_++] = char_[i];
    if (ascii) {
      for (std::size_t i = 0; i < size; ++i) tail_[tail_size_++] = char_[i];
    }
    return;
  }
  // The count is over: what follows it stays, the blanks before it too.
  for (std::size_t i = 0; i < held_size_; ++i) staged_[staged_len_++] = held_[i];
  for (std::size_t i = 0; i < size; ++i) staged_[staged_len_++] = char_[i];
  made_one();
  state_ = State::kPass;
}

void FixedSource::finish() {
  switch (state_) {
    case State::kInCount:
      if (!count_.any_digits()) return mismatch();
      emit_new_count();
      made_one();
      break;
    case State::kInBlankLine:
      // A blank last line without a line end; an empty one is no line.
      if (blank_line_empty_) return mismatch();
      made_one();
      break;
    case State::kRewriting:
      // The last line, without a line end.
      if (!count_.any_digits() || char_size_ > 0) return mismatch();
      for (std::size_t i = 0; i < tail_size_; ++i) staged_[staged_len_++] = tail_[i];
      made_one();
      break;
    default:
      break;
  }
  // The file ends: what another list holds falls past it, unless it is empty.
  if (next_ == batch_.fixes().size() && !batch_.complete() && !take_next_fixes()) return;
  state_ = next_ == batch_.fixes().size() && batch_.complete() ? State::kDone : State::kMismatch;
}

void FixedSource::emit(const Unit& unit) {
  for (std::size_t i = 0; i < unit.size; ++i) staged_[staged_len_++] = unit.bytes[i];
}

void FixedSource::emit_char(char c) {
  if (unit_size_ == 1) {
    staged_[staged_len_++] = static_cast<unsigned char>(c);
    return;
  }
  staged_[staged_len_++] = big_endian_ ? 0 : static_cast<unsigned char>(c);
  staged_[staged_len_++] = big_endian_ ? static_cast<unsigned char>(c) : 0;
}

void FixedSource::emit_new_count() {
  char digits[kMaxDecimalChars];
  char* const end = digits + sizeof digits;
  for (const char* at = write_decimal(batch_.fixes()[next_].count, end); at < end; ++at) {
    emit_char(*at);
  }
}

void FixedSource::take_old(std::uint32_t value) {
  if (made_before_ > 0) return;
  OldCount& old = old_[next_];
  if (old.size < kMaxOldBytes) {
    old.text[old.size++] = static_cast<char>(value);
  } else {
    old.cut = true;
  }
}

}  // namespace orglist
