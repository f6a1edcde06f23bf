#include "encoding/cp950.h"

#include <algorithm>

#include "encoding/big5.h"

namespace orglist::cp950 {

char16_t character_of(unsigned char lead, unsigned char trail) {
  if (!is_big5_lead(lead) || !is_big5_trail(trail)) return 0;
  return kToUnicode[pair_index(lead, trail)];
}

bool maps(unsigned char lead, unsigned char trail) { return character_of(lead, trail) != 0; }

std::uint16_t pair_for(char32_t code) {
  if (code > 0xFFFF) return 0;
  const Entry* end = kFromUnicode + kFromUnicodeSize;
  const Entry* found = std::lower_bound(kFromUnicode, end, code,
                                        [](const Entry& e, char32_t c) { return e.code < c; });
  return found != end && found->code == code ? found->pair : 0;
}

Decoded decode(const unsigned char* text, std::size_t size) {
  if (text[0] <= 0x80) return {text[0], 1};
  const std::size_t length = big5_character_length(text, size);
  if (length == 1) return {kReplacement, 1};
  const char16_t code = kToUnicode[pair_index(text[0], text[1])];
  return {code != 0 ? code : kReplacement, 2};
}

}  // namespace orglist::cp950
