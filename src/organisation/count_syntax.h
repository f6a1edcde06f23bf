// The form of a count line, in one place for the reader, which reads counts
// from the file, and for the check, which tells which lines read as counts:
// optional blanks (0x09-0x0D and space, across lines), an optional sign,
// then decimal digits; the number must fit a Count.
#ifndef ORGLIST_ORGANISATION_COUNT_SYNTAX_H_
#define ORGLIST_ORGANISATION_COUNT_SYNTAX_H_

#include <cstddef>
#include <cstdint>
#include <limits>

namespace orglist {

using Count = std::int32_t;

// The blanks of a count line, and of a blank line.
constexpr bool is_blank_byte(int c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

constexpr bool is_decimal_digit(int c) { return c >= '0' && c <= '9'; }

constexpr bool is_sign(int c) { return c == '+' || c == '-'; }

// Whether the `size` bytes at `bytes` are all blanks.
inline bool is_blank(const unsigned char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (!is_blank_byte(bytes[i])) return false;
  }
  return true;
}

// A count's digits, taken one at a time. The magnitude saturates just past
// the largest one allowed, so any number of digits is weighed without
// overflow.
class CountDigits {
 public:
  constexpr void add(int digit) {
    any_ = true;
    if (magnitude_ <= kLimit) magnitude_ = magnitude_ * 10 + (digit - '0');
  }
  constexpr bool any() const { return any_; }
  constexpr bool in_range(bool negative) const {
    return magnitude_ <= (negative ? kLimit : kLimit - 1);
  }
  // The value, once in_range(negative) holds.
  constexpr Count value(bool negative) const {
    return static_cast<Count>(negative ? -magnitude_ : magnitude_);
  }

 private:
  static constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<Count>::max()} + 1;
  std::int64_t magnitude_ = 0;
  bool any_ = false;
};

// The full-width forms, in Big5 (code page 950), that a Chinese input method
// types in a count: the ideographic space, the plus and minus signs and the
// digits 0-9. The reader takes none of them; the check reads a count so
// typed as the number it shows, and --fix writes it again in 0-9.
namespace wide {
constexpr unsigned char kSpace[2] = {0xA1, 0x40};
constexpr unsigned char kPlus[2] = {0xA1, 0xCF};
constexpr unsigned char kMinus[2] = {0xA1, 0xD0};
constexpr unsigned char kDigitLead = 0xA2;
constexpr unsigned char kDigitZero = 0xAF;  // trail byte of ０; ９ is 0xB8

constexpr bool is(const unsigned char* at, std::size_t left, const unsigned char (&form)[2]) {
  return left >= 2 && at[0] == form[0] && at[1] == form[1];
}
// The digit at `at`, full-width, or -1.
constexpr int digit(const unsigned char* at, std::size_t left) {
  return left >= 2 && at[0] == kDigitLead && at[1] >= kDigitZero && at[1] <= kDigitZero + 9
             ? at[1] - kDigitZero
             : -1;
}
// Whether the pair at `at` is a full-width digit or space.
constexpr bool is_digit_or_space(const unsigned char* at, std::size_t left) {
  return digit(at, left) >= 0 || is(at, left, kSpace);
}

// The same forms as Unicode characters, in a file saved as UTF-8 or UTF-16.
constexpr char32_t kSpaceCode = 0x3000;
constexpr char32_t kPlusCode = 0xFF0B;
constexpr char32_t kMinusCode = 0xFF0D;
constexpr char32_t kDigitZeroCode = 0xFF10;  // ０; ９ is 0xFF19
// The digit that `code` is, full-width, or -1.
constexpr int digit_of(char32_t code) {
  return code >= kDigitZeroCode && code <= kDigitZeroCode + 9
             ? static_cast<int>(code - kDigitZeroCode)
             : -1;
}
}  // namespace wide

// One character of a count line, as a count reads it.
struct CountChar {
  enum class Part : unsigned char { kBlank, kSign, kDigit, kOther };
  Part part = Part::kOther;
  int digit = 0;       // kDigit: its value
  bool minus = false;  // kSign: whether it is a minus
  bool wide = false;   // typed full-width
};

// What the ASCII character `c` is to a count: blanks 0x09-0x0D and space,
// `+` and `-`, 0-9.
constexpr CountChar count_char(int c) {
  if (is_blank_byte(c)) return {CountChar::Part::kBlank};
  if (is_sign(c)) return {CountChar::Part::kSign, 0, c == '-'};
  if (is_decimal_digit(c)) return {CountChar::Part::kDigit, c - '0'};
  return {};
}

// What the Unicode character `code` is to a count: ASCII as count_char()
// says, and the full-width forms.
constexpr CountChar count_char_of(char32_t code) {
  if (code < 0x80) return count_char(static_cast<int>(code));
  if (code == wide::kSpaceCode) return {CountChar::Part::kBlank, 0, false, true};
  if (code == wide::kPlusCode || code == wide::kMinusCode) {
    return {CountChar::Part::kSign, 0, code == wide::kMinusCode, true};
  }
  if (const int d = wide::digit_of(code); d >= 0) return {CountChar::Part::kDigit, d, false, true};
  return {};
}

// What the Big5 pair at `at` (`left` bytes on) is to a count: a full-width
// form, or kOther.
constexpr CountChar big5_count_char(const unsigned char* at, std::size_t left) {
  // Every full-width form's first byte is one of two: most pairs are none.
  static_assert(wide::kSpace[0] == wide::kPlus[0] && wide::kPlus[0] == wide::kMinus[0]);
  if (left < 2 || (at[0] != wide::kSpace[0] && at[0] != wide::kDigitLead)) return {};
  if (wide::is(at, left, wide::kSpace)) return {CountChar::Part::kBlank, 0, false, true};
  if (wide::is(at, left, wide::kPlus)) return {CountChar::Part::kSign, 0, false, true};
  if (wide::is(at, left, wide::kMinus)) return {CountChar::Part::kSign, 0, true, true};
  if (const int d = wide::digit(at, left); d >= 0) return {CountChar::Part::kDigit, d, false, true};
  return {};
}

// The character of Big5 text at `at`, `left` bytes on (at least one), to a
// count; its length in `length`: 2 for a full-width form, else 1.
constexpr CountChar big5_text_count_char(const unsigned char* at, std::size_t left,
                                         std::size_t& length) {
  const CountChar wide = big5_count_char(at, left);
  length = wide.wide ? 2 : 1;
  return wide.wide ? wide : count_char(at[0]);
}

// A count read a character at a time, by the reader, the check and the fix
// alike: blanks, an optional sign, then digits. take() says whether a
// character belongs to the count; the first that does not ends it, and the
// count then reads as what was taken.
class CountScanner {
 public:
  // Whether `c` belongs to the count; false from the first that does not.
  constexpr bool take(const CountChar& c) {
    using Part = CountChar::Part;
    switch (stage_) {
      case Stage::kBlanks:
        if (c.part == Part::kBlank) return true;
        if (c.part == Part::kSign) {
          negative_ = c.minus;
          stage_ = Stage::kDigits;
          return true;
        }
        break;
      case Stage::kDigits:
        break;
      case Stage::kOver:
        return false;
    }
    if (c.part != Part::kDigit) {
      stage_ = Stage::kOver;
      return false;
    }
    stage_ = Stage::kDigits;
    digits_.add('0' + c.digit);
    any_wide_ = any_wide_ || c.wide;
    return true;
  }

  // Whether a digit has been taken: only then is there a number.
  constexpr bool any_digits() const { return digits_.any(); }
  // Whether a digit taken was full-width, which the reader does not take.
  constexpr bool any_wide() const { return any_wide_; }
  constexpr bool in_range() const { return digits_.in_range(negative_); }
  // The number, once any_digits() and in_range() hold.
  constexpr Count value() const { return digits_.value(negative_); }

 private:
  enum class Stage : unsigned char { kBlanks, kDigits, kOver };
  Stage stage_ = Stage::kBlanks;
  bool negative_ = false;
  bool any_wide_ = false;
  CountDigits digits_;
};

// A count line typed with a Chinese input method on, in Big5: blanks or
// ideographic spaces, a sign (either width), then digits of which at least
// one is full-width and the rest 0-9.
struct WideCount {
  Count value = 0;
  bool in_range = true;
  bool text_after = false;  // the digits are followed by text other than blanks
  bool apart = false;       // blanks stand between the digits and that text
};

// Whether the `size` bytes at `bytes` start as such a count, told in `count`.
inline bool read_wide_count(const unsigned char* bytes, std::size_t size, WideCount& count) {
  CountScanner scanner;
  std::size_t i = 0;
  std::size_t digits_end = 0;
  for (std::size_t length = 0; i < size; i += length) {
    const CountChar c = big5_text_count_char(bytes + i, size - i, length);
    if (!scanner.take(c)) break;
    if (c.part == CountChar::Part::kDigit) digits_end = i + length;
  }
  if (!scanner.any_wide()) return false;
  count.in_range = scanner.in_range();
  count.value = count.in_range ? scanner.value() : 0;
  i = digits_end;
  for (std::size_t length = 0; i < size && big5_text_count_char(bytes + i, size - i, length).part ==
                                               CountChar::Part::kBlank;
       i += length) {
  }
  count.text_after = i < size;
  count.apart = count.text_after && i > digits_end;
  return true;
}

}  // namespace orglist

#endif  // ORGLIST_ORGANISATION_COUNT_SYNTAX_H_
