/*
 * Sorts a line by its leading bytes into blank, number, number with text, or name, and judges
 * separately whether a line without a number could be a mistyped count. The reader's own scanner
 * goes first, and full-width digits are tried only when it found no digit.
 */
#include "check/line_shape.h"

#include "encoding/big5.h"

namespace orglist {

LineShape shape_of(const unsigned char* bytes, std::size_t size, Count& value, bool& in_range,
                   bool* apart, bool* full_width) {
  if (full_width != nullptr) *full_width = false;
  if (is_blank(bytes, size)) return LineShape::kBlank;
  // The number as the reader takes it, in 0-9.
  CountScanner scanner;
  std::size_t i = 0;
  while (i < size && scanner.take(count_char(bytes[i]))) ++i;
  if (!scanner.any_digits()) {
    // Digits typed full-width are the number they show, to the check.
    WideCount wide;
    // A caller that passes no `full_width` gets a name for full-width digits.
    if (full_width == nullptr || !read_wide_count(bytes, size, wide)) return LineShape::kName;
    *full_width = true;
    in_range = wide.in_range;
    value = wide.value;
    if (apart != nullptr) *apart = wide.apart;
    return wide.text_after ? LineShape::kNumberThenText : LineShape::kNumber;
  }
  in_range = scanner.in_range();
  // An out-of-range number still has a number's shape, with `value` set to 0.
  value = in_range ? scanner.value() : 0;
  // "3 x" sets it; "5G" and a bare "3" do not.
  if (apart != nullptr) *apart = i < size && is_blank_byte(bytes[i]);
  return is_blank(bytes + i, size - i) ? LineShape::kNumber : LineShape::kNumberThenText;
}

bool may_be_count(const unsigned char* bytes, std::size_t size, bool cut) {
  // Twice the longest count, in full-width digits.
  constexpr std::size_t kMostBytes = 22;
  // Big5: full-width space, plus and minus, digits 0-9, and 零一二兩三四五六七八九十百.
  static constexpr unsigned short kCountCharacters[] = {
      0xA140, 0xA1CF, 0xA1D0, 0xA2AF, 0xA2B0, 0xA2B1, 0xA2B2, 0xA2B3, 0xA2B4,
      0xA2B5, 0xA2B6, 0xA2B7, 0xA2B8, 0xB973, 0xA440, 0xA447, 0xA8E2, 0xA454,
      0xA57C, 0xA4AD, 0xA4BB, 0xA443, 0xA44B, 0xA445, 0xA451, 0xA6CA};
  if (cut || size > kMostBytes) return false;
  for (std::size_t i = 0; i < size;) {
    const std::size_t length = big5_character_length(bytes + i, size - i);
    if (length == 2) {
      // First byte high, as in the table: 0xA2 then 0xB0 gives 0xA2B0.
      const auto pair = static_cast<unsigned short>(bytes[i] << 8 | bytes[i + 1]);
      bool counts = false;
      for (const unsigned short c : kCountCharacters) counts = counts || c == pair;
      if (!counts) return false;
    } else if (bytes[i] >= 0x80) {
      // A high byte that forms no pair rules a count out; any ASCII byte passes.
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace orglist
