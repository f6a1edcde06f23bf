// Numbers written as text: the digits of both bases the program writes.
#ifndef ORGLIST_ENCODING_DIGITS_H_
#define ORGLIST_ENCODING_DIGITS_H_

#include <cstddef>
#include <cstdint>

namespace orglist {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// The most characters write_decimal() writes: a sign and 19 digits.
inline constexpr std::size_t kMaxDecimalChars = 20;

// Writes `number` in decimal, a '-' before it where it is below zero, so
// that it ends right before `end`, with room for kMaxDecimalChars before
// that; returns where it starts.
constexpr char* write_decimal(std::int64_t number, char* end) {
  std::uint64_t magnitude =
      number < 0 ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
  char* at = end;
  do {
    *--at = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (number < 0) *--at = '-';
  return at;
}

}  // namespace orglist

#endif  // ORGLIST_ENCODING_DIGITS_H_
