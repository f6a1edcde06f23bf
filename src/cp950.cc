/*
 * Looks up code page 950 both ways: a bitmap tells whether a pair is mapped, and a binary search,
 * which needs kFromUnicode sorted by `code`, finds a character's pair.
 */
#include "cp950.h"

#include <algorithm>

#include "big5.h"

namespace orglist::cp950 {

bool maps(unsigned char lead, unsigned char trail) {
  if (!is_big5_lead(lead) || !is_big5_trail(trail)) return false;
  constexpr int kTrailsPerLead = (0x7E - 0x40 + 1) + (0xFE - 0xA1 + 1);
  // Trails 0x40-0x7E take columns 0-62 and 0xA1-0xFE columns 63-156. The pair A4 40 is bit 35 *
  // 157 = 5495: byte 686, bit 7.
  const int column = trail <= 0x7E ? trail - 0x40 : (0x7E - 0x40 + 1) + trail - 0xA1;
  const std::size_t bit = static_cast<std::size_t>(lead - 0x81) * kTrailsPerLead + column;
  return (kMapped[bit / 8] >> (bit % 8) & 1) != 0;
}

std::uint16_t pair_for(char32_t code) {
  if (code > 0xFFFF) return 0;
  const Entry* end = kFromUnicode + kFromUnicodeSize;
  const Entry* found = std::lower_bound(kFromUnicode, end, code,
                                        [](const Entry& e, char32_t c) { return e.code < c; });
  return found != end && found->code == code ? found->pair : 0;
}

}  // namespace orglist::cp950
