#include "encoding/cp950.h"

#include "encoding/big5.h"

namespace orglist::cp950 {

char16_t character_of(unsigned char lead, unsigned char trail) {
  if (!is_big5_lead(lead) || !is_big5_trail(trail)) return 0;
  return kToUnicode[pair_index(lead, trail)];
}

bool maps(unsigned char lead, unsigned char trail) { return character_of(lead, trail) != 0; }

namespace {

// The pair of each character of the Basic Multilingual Plane, 0 for none,
// made from kFromUnicode when first asked: a file converted to Big5 asks once
// for each of its characters. Only the pages that hold characters are ever
// touched.
std::uint16_t pair_by_code[0x10000];
bool pairs_made = false;

void make_pairs() {
  for (std::size_t i = 0; i < kFromUnicodeSize; ++i) {
    const Entry& e = kFromUnicode[i];
    if (pair_by_code[e.code] == 0) pair_by_code[e.code] = e.pair;
  }
  pairs_made = true;
}

}  // namespace

const std::uint16_t* pairs_by_code() {
  if (!pairs_made) make_pairs();
  return pair_by_code;
}

std::uint16_t pair_for(char32_t code) { return code > 0xFFFF ? 0 : pairs_by_code()[code]; }

Character decode(const unsigned char* text, std::size_t size) {
  if (text[0] <= 0x80) return {text[0], 1};
  const std::size_t length = big5_character_length(text, size);
  if (length == 1) return {kReplacement, 1};
  const char16_t code = kToUnicode[pair_index(text[0], text[1])];
  return {code != 0 ? code : kReplacement, 2};
}

}  // namespace orglist::cp950
