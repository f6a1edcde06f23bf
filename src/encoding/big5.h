// The shape of Big5 (code page 950) text: a byte below 0x80 stands alone; a
// lead byte 0x81-0xFE and a trail byte 0x40-0x7E or 0xA1-0xFE make one
// double-byte character.
#ifndef ORGLIST_ENCODING_BIG5_H_
#define ORGLIST_ENCODING_BIG5_H_

#include <cstddef>

namespace orglist {

constexpr bool is_big5_lead(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

constexpr bool is_big5_trail(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xFE);
}

// How many of the `size` (> 0) bytes at `text` one character takes when it
// cannot be shown and is replaced: a lead byte with its trail byte as one, any
// other byte alone. A lone lead byte therefore never takes a line end, or
// anything else that is not a trail byte, with it.
constexpr std::size_t big5_character_length(const unsigned char* text, std::size_t size) {
  return size >= 2 && is_big5_lead(text[0]) && is_big5_trail(text[1]) ? 2 : 1;
}

}  // namespace orglist

#endif  // ORGLIST_ENCODING_BIG5_H_
