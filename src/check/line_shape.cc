#include "check/line_shape.h"

namespace orglist {

LineShape shape_of(const unsigned char* bytes, std::size_t size, Count& value, bool& in_range) {
  if (is_blank(bytes, size)) return LineShape::kBlank;
  std::size_t i = 0;
  while (i < size && is_blank_byte(bytes[i])) ++i;
  const bool negative = i < size && bytes[i] == '-';
  if (i < size && (bytes[i] == '-' || bytes[i] == '+')) ++i;
  if (i == size || !is_decimal_digit(bytes[i])) return LineShape::kName;
  // The digits may go on for gigabytes.
  CountDigits digits;
  for (; i < size && is_decimal_digit(bytes[i]); ++i) digits.add(bytes[i]);
  in_range = digits.in_range(negative);
  value = in_range ? digits.value(negative) : 0;
  return is_blank(bytes + i, size - i) ? LineShape::kNumber : LineShape::kNumberThenText;
}

}  // namespace orglist
