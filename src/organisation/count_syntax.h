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

}  // namespace orglist

#endif  // ORGLIST_ORGANISATION_COUNT_SYNTAX_H_
