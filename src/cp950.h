// Code page 950, the Big5 that the program reads and writes: which pairs
// stand for a character, and the pair for a character. The tables come from
// the C library's converter (tools/make_cp950_table.cc), the one a terminal's
// text is converted with, so what the program reads and what it shows agree.
#ifndef ORGLIST_CP950_H_
#define ORGLIST_CP950_H_

#include <cstddef>
#include <cstdint>

namespace orglist::cp950 {

struct Entry {
  std::uint16_t code;  // a character of the Basic Multilingual Plane
  std::uint16_t pair;  // its Big5 bytes, lead byte high
};

extern const std::uint8_t kMapped[2473];
extern const Entry kFromUnicode[];
extern const std::size_t kFromUnicodeSize;

// Whether the pair `lead` `trail` (a lead byte 0x81-0xFE and a trail byte
// 0x40-0x7E or 0xA1-0xFE) stands for a character.
bool maps(unsigned char lead, unsigned char trail);

// The Big5 pair for `code`, lead byte high, or 0 where code page 950 holds
// no such character. Characters below 0x80 are single bytes and not asked.
std::uint16_t pair_for(char32_t code);

}  // namespace orglist::cp950

#endif  // ORGLIST_CP950_H_
