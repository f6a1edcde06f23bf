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
  void add(int digit) {
    any_ = true;
    if (magnitude_ <= kLimit) magnitude_ = magnitude_ * 10 + (digit - '0');
  }
  bool any() const { return any_; }
  bool in_range(bool negative) const { return magnitude_ <= (negative ? kLimit : kLimit - 1); }
  // The value, once in_range(negative) holds.
  Count value(bool negative) const {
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
  const auto blank_at = [&](std::size_t i) {
    if (is_blank_byte(bytes[i])) return std::size_t{1};
    return wide::is(bytes + i, size - i, wide::kSpace) ? std::size_t{2} : std::size_t{0};
  };
  std::size_t i = 0;
  for (std::size_t n; i < size && (n = blank_at(i)) != 0;) i += n;
  bool negative = false;
  if (i < size && is_sign(bytes[i])) {
    negative = bytes[i++] == '-';
  } else if (wide::is(bytes + i, size - i, wide::kPlus) ||
             wide::is(bytes + i, size - i, wide::kMinus)) {
    negative = bytes[i + 1] == wide::kMinus[1];
    i += 2;
  }
  CountDigits digits;
  bool any_wide = false;
  for (;;) {
    if (i < size && is_decimal_digit(bytes[i])) {
      digits.add(bytes[i++]);
    } else if (const int d = i < size ? wide::digit(bytes + i, size - i) : -1; d >= 0) {
      digits.add('0' + d);
      any_wide = true;
      i += 2;
    } else {
      break;
    }
  }
  if (!any_wide) return false;
  count.in_range = digits.in_range(negative);
  count.value = count.in_range ? digits.value(negative) : 0;
  const std::size_t digits_end = i;
  for (std::size_t n; i < size && (n = blank_at(i)) != 0;) i += n;
  count.text_after = i < size;
  count.apart = count.text_after && i > digits_end;
  return true;
}

}  // namespace orglist

#endif  // ORGLIST_ORGANISATION_COUNT_SYNTAX_H_
