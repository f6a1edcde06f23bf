// Control characters in data, and how they are shown so that they cannot
// act: a terminal that met an ESC, a BS or a lone CR from a name would take
// it as a command (set the title, write the clipboard, answer a status
// request into the program's input, overwrite what was shown). Each byte of
// such a character is spelled "\xHH" instead, in upper-case hexadecimal.
//
// The control characters are those of C0 but TAB (0x00-0x1F except 0x09),
// DEL (0x7F) and those of C1 (0x80-0x9F), whether a byte stands for one by
// itself or encodes one. The bidirectional format characters of UTF-8 text,
// which make a terminal show what follows them in another order, are shown
// by their code, "U+202E".
#ifndef ORGLIST_OUTPUT_SHOWN_TEXT_H_
#define ORGLIST_OUTPUT_SHOWN_TEXT_H_

#include <cstddef>

#include "encoding/big5.h"
#include "encoding/digits.h"
#include "encoding/utf8.h"

namespace orglist {

struct CharacterShape {
  std::size_t size;   // bytes the character takes, at least 1
  bool control;       // shown spelled out
  char32_t bidi = 0;  // a bidirectional format character, shown by its code
};

constexpr bool is_bidi_format(char32_t code) {
  return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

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
  const Decoded d = decode_utf8(text, size);
  if (d.status != Decoded::Status::kCharacter) return {1, true};
  if (is_bidi_format(d.code)) return {d.size, true, d.code};
  return {d.size, d.size == 1 ? is_control_byte(text[0]) : d.code <= 0x9F};
}

// Writes the four bytes "\xHH" that show `byte`.
inline void spell_byte(unsigned char byte, char out[4]) {
  out[0] = '\\';
  out[1] = 'x';
  out[2] = kHexDigits[byte >> 4];
  out[3] = kHexDigits[byte & 15];
}

// Writes the six bytes "U+HHHH" that show `code`, of the Basic Multilingual
// Plane.
inline void spell_code(char32_t code, char out[6]) {
  out[0] = 'U';
  out[1] = '+';
  for (int i = 0; i < 4; ++i) out[2 + i] = kHexDigits[(code >> (12 - 4 * i)) & 15];
}

}  // namespace orglist

#endif  // ORGLIST_OUTPUT_SHOWN_TEXT_H_
