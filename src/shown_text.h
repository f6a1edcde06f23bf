// Control characters in data, and how they are shown so that they cannot
// act: a terminal that met an ESC, a BS or a lone CR from a name would take
// it as a command (set the title, write the clipboard, answer a status
// request into the program's input, overwrite what was shown). Each byte of
// such a character is spelled "\xHH" instead, in upper-case hexadecimal.
//
// The control characters are those of C0 but TAB (0x00-0x1F except 0x09),
// DEL (0x7F) and those of C1 (0x80-0x9F), whether a byte stands for one by
// itself or encodes one.
#ifndef ORGLIST_SHOWN_TEXT_H_
#define ORGLIST_SHOWN_TEXT_H_

#include <cstddef>

#include "big5.h"

namespace orglist {

struct CharacterShape {
  std::size_t size;  // bytes the character takes, at least 1
  bool control;      // shown spelled out
};

constexpr bool is_control_byte(unsigned char byte) {
  return (byte < 0x20 && byte != 0x09) || byte == 0x7F;
}

// The character at `text` (`size` > 0) read as Big5. A byte 0x80-0x9F that is
// not the first of a pair is C1 (code page 950 maps 0x80 to U+0080).
constexpr CharacterShape big5_character_at(const unsigned char* text, std::size_t size) {
  const unsigned char byte = text[0];
  if (byte < 0x80) return {1, is_control_byte(byte)};
  if (big5_character_length(text, size) == 2) return {2, false};
  return {1, byte <= 0x9F};
}

// The character at `text` (`size` > 0) read as UTF-8. A byte that does not
// begin a well-formed character is spelled out alone, as no terminal can
// show it as it was meant.
constexpr CharacterShape utf8_character_at(const unsigned char* text, std::size_t size) {
  const unsigned char byte = text[0];
  if (byte < 0x80) return {1, is_control_byte(byte)};
  std::size_t length = 0;
  unsigned long code = 0;
  unsigned long smallest = 0;
  if (byte >= 0xC2 && byte <= 0xDF) {
    length = 2, code = byte & 0x1F, smallest = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    length = 3, code = byte & 0x0F, smallest = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    length = 4, code = byte & 0x07, smallest = 0x10000;
  } else {
    return {1, true};
  }
  if (size < length) return {1, true};
  for (std::size_t i = 1; i < length; ++i) {
    if ((text[i] & 0xC0) != 0x80) return {1, true};
    code = code << 6 | (text[i] & 0x3F);
  }
  if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {1, true};
  return {length, code <= 0x9F};
}

// Writes the four bytes "\xHH" that show `byte`.
inline void spell_byte(unsigned char byte, char out[4]) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out[0] = '\\';
  out[1] = 'x';
  out[2] = kDigits[byte >> 4];
  out[3] = kDigits[byte & 15];
}

}  // namespace orglist

#endif  // ORGLIST_SHOWN_TEXT_H_
