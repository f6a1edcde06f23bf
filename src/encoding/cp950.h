// Code page 950, the Big5 that the program reads, writes and shows: which
// pairs stand for a character, the character of a pair and the pair of a
// character. It is Windows' code page 950, the user-defined area (mapped to
// the private use area) included, on every system, so that a file reads,
// lists and shows the same everywhere. The tables and their layout are made
// by tools/make_cp950_table.cc (encoding/cp950_table.h).
#ifndef ORGLIST_ENCODING_CP950_H_
#define ORGLIST_ENCODING_CP950_H_

#include <cstddef>
#include <cstdint>

#include "encoding/cp950_table.h"

namespace orglist::cp950 {

// Whether the pair `lead` `trail` (a lead byte 0x81-0xFE and a trail byte
// 0x40-0x7E or 0xA1-0xFE) stands for a character.
bool maps(unsigned char lead, unsigned char trail);

// The character the pair stands for, or 0 where it stands for none or is
// not of Big5 shape.
char16_t character_of(unsigned char lead, unsigned char trail);

// Whether `code` is one of the characters of the user-defined area (EUDC):
// the private use area, U+E000-U+F8FF.
constexpr bool is_user_defined(char32_t code) { return code >= 0xE000 && code <= 0xF8FF; }

// The Big5 pair for `code`, lead byte high, or 0 where code page 950 holds
// no such character. Characters below 0x80 are single bytes and not asked.
std::uint16_t pair_for(char32_t code);

// The same for every character of the Basic Multilingual Plane at once: the
// pair for `code` (below 0x10000) is pairs_by_code()[code], for a converter
// that asks for each character of a file.
const std::uint16_t* pairs_by_code();

// The character at the front of the `size` (> 0) Big5 bytes at `text`, as it
// is shown, and how many bytes it takes (big5_character_length). A byte up to
// 0x80 stands for itself; a pair that is not mapped, and any other byte
// alone (a lone lead byte, 0xFF), is one U+FFFD REPLACEMENT CHARACTER.
struct Character {
  char16_t code;
  std::size_t size;
};
Character decode(const unsigned char* text, std::size_t size);

inline constexpr char16_t kReplacement = 0xFFFD;

}  // namespace orglist::cp950

#endif  // ORGLIST_ENCODING_CP950_H_
