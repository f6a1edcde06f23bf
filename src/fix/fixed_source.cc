#include "fix/fixed_source.h"

#include <cstring>

#include "organisation/count_syntax.h"
#include "organisation/text_mode.h"

namespace orglist {
namespace {

// Stands for the half unit at the end of a UTF-16 file: no character.
constexpr std::uint32_t kNoCharacter = 0xFFFFFFFF;

// The blanks a count line may hold before its number; its line end is not
// one of them here, as the number must stand on the line the check named.
bool is_blank_in_line(std::uint32_t value) {
  return value != text_mode::kLf && value < 0x80 && is_blank_byte(static_cast<int>(value));
}

bool is_digit(std::uint32_t value) { return value >= '0' && value <= '9'; }

// Whether a unit may be part of a count typed in full-width digits: the
// check read the line so, and its full-width forms are no ASCII in any
// encoding this reads. An ASCII letter, a control byte or a 0x1A is not.
bool may_stand_in_wide_count(std::uint32_t value) {
  if (value == kNoCharacter) return false;
  return value >= 0x80 || is_digit(value) || value == '+' || value == '-' ||
         is_blank_in_line(value);
}

bool in_line_order(const LineFixes& fixes) {
  if (!fixes.complete()) return false;
  std::int64_t last = 0;
  for (const LineFix& fix : fixes.fixes()) {
    if (fix.line <= last) return false;
    last = fix.line;
  }
  return true;
}

}  // namespace

FixedSource::FixedSource(ByteSource& raw, FoundEncoding encoding, const LineFixes& fixes)
    : raw_(raw),
      fixes_(fixes),
      unit_size_(encoding == FoundEncoding::kUtf16Le || encoding == FoundEncoding::kUtf16Be ? 2
                                                                                            : 1),
      big_endian_(encoding == FoundEncoding::kUtf16Be),
      big5_(encoding == FoundEncoding::kBig5),
      ordered_(in_line_order(fixes)) {
  reset();
}

void FixedSource::reset() {
  state_ = ordered_ ? State::kPass : State::kMismatch;
  line_ = 1;
  next_ = 0;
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

void FixedSource::at_line_start() {
  const auto fixes = fixes_.fixes();
  if (next_ == fixes.size() || fixes[next_].line != line_) return;
  blank_line_empty_ = true;
  switch (fixes[next_].kind) {
    case LineFix::Kind::kWriteCount:
      state_ = State::kBeforeNumber;
      return;
    case LineFix::Kind::kRemoveBlankLine:
      state_ = State::kInBlankLine;
      return;
    case LineFix::Kind::kRewriteCount:
      // The line's text is the new count; its line end stays.
      emit_new_count();
      held_cr_ = false;
      rewritten_any_ = false;
      in_pair_ = false;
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
    case State::kBeforeNumber:
      if (is_blank_in_line(unit.value)) {
        emit(unit);
      } else if (unit.value == '+' || unit.value == '-' || is_digit(unit.value)) {
        take_old(unit.value);
        state_ = is_digit(unit.value) ? State::kInDigits : State::kAfterSign;
      } else {
        mismatch();
      }
      return;
    case State::kAfterSign:
      if (!is_digit(unit.value)) return mismatch();
      take_old(unit.value);
      state_ = State::kInDigits;
      return;
    case State::kInDigits:
      if (is_digit(unit.value)) return take_old(unit.value);
      emit_new_count();
      ++next_;
      state_ = State::kPass;
      // What ends the number is the rest of the line, as it stands.
      return step(unit);
    case State::kRewriting:
      if (unit.value == text_mode::kLf) {
        if (!rewritten_any_) return mismatch();
        if (held_cr_) emit(cr_);
        emit(unit);
        ++next_;
        ++line_;
        state_ = State::kPass;
        at_line_start();
      } else if (unit.value == text_mode::kCr) {
        // A line end, should an LF follow; else a byte of the line.
        held_cr_ = true;
        cr_ = unit;
      } else if (may_stand_in_wide_count(unit.value) || in_pair_) {
        held_cr_ = false;
        rewritten_any_ = rewritten_any_ || !is_blank_in_line(unit.value);
        // A Big5 pair's second byte may be ASCII: it is taken with the first.
        in_pair_ = big5_ && !in_pair_ && unit.value >= 0x81 && unit.value <= 0xFE;
      } else {
        mismatch();
      }
      return;
    case State::kInBlankLine:
      if (unit.value == text_mode::kLf) {
        ++next_;
        ++line_;
        state_ = State::kPass;
        at_line_start();
      } else if (is_blank_in_line(unit.value)) {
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

void FixedSource::finish() {
  switch (state_) {
    case State::kInDigits:
      emit_new_count();
      ++next_;
      break;
    case State::kInBlankLine:
      // A blank last line without a line end; an empty one is no line.
      if (blank_line_empty_) return mismatch();
      ++next_;
      break;
    case State::kRewriting:
      // The last line, without a line end.
      if (!rewritten_any_) return mismatch();
      ++next_;
      break;
    case State::kBeforeNumber:
    case State::kAfterSign:
      return mismatch();
    default:
      break;
  }
  state_ = next_ == fixes_.fixes().size() ? State::kDone : State::kMismatch;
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
  const std::int64_t count = fixes_.fixes()[next_].count;
  // Digits from the last; a count's magnitude fits 20 of them.
  char digits[24];
  std::size_t n = 0;
  std::uint64_t magnitude =
      count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (count < 0) emit_char('-');
  while (n > 0) emit_char(digits[--n]);
}

void FixedSource::take_old(std::uint32_t value) {
  OldCount& old = old_[next_];
  if (old.size < kMaxOldBytes) {
    old.text[old.size++] = static_cast<char>(value);
  } else {
    old.cut = true;
  }
}

}  // namespace orglist
