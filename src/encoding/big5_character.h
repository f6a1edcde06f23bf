// Whether bytes are valid Big5 (code page 950): the one rule, for the check
// of a file read as Big5 and for the choice that auto makes between Big5 and
// UTF-8 (encoding_detector.h).
#ifndef ORGLIST_ENCODING_BIG5_CHARACTER_H_
#define ORGLIST_ENCODING_BIG5_CHARACTER_H_

#include <cstddef>

namespace orglist {

enum class Big5Kind : unsigned char {
  kAscii,        // one byte below 0x80
  kCharacter,    // a pair that code page 950 maps to a character
  kUserDefined,  // a pair of the user-defined area (8140-A0FE, C6A1-C8FE, FA40-FEFE)
  kUnmapped,     // a pair of Big5 shape that code page 950 leaves unmapped
  kShort,        // a lead byte that the bytes end after: its trail byte may follow
  kInvalid,      // a byte that starts no character: 0x80, 0xFF, a lead byte
                 // before a byte that is no trail byte
};

struct Big5Character {
  Big5Kind kind;
  std::size_t size;  // 2 for a pair, else 1
};

// The character at the front of the `size` (> 0) bytes at `bytes`.
Big5Character big5_character(const unsigned char* bytes, std::size_t size);

// By lead byte, whether every pair it leads, with any trail byte, is of kind
// kCharacter: most of Big5's Chinese characters stand under such leads, and
// a pair of one is told by the shape of its trail byte alone.
const bool* leads_of_characters_only();

// Plain Big5 text, which the check need not judge: ASCII but `?` (what a
// converter writes for a character it could not convert, and an editor
// where it lost one), and pairs under lead bytes whose every pair is a
// character. Nearly every name is plain.
constexpr bool is_plain_ascii(unsigned char byte) { return byte < 0x80 && byte != '?'; }
bool is_plain_pair(unsigned char lead, unsigned char trail);

// Whether the `size` bytes at `bytes` are all plain text, a character at a
// time: one look-up of their first two bytes each.
bool is_plain_big5(const unsigned char* bytes, std::size_t size);

// What a Big5 file may hold: every character code page 950 maps, a school's
// own user-defined characters included.
constexpr bool is_valid_big5(Big5Kind kind) {
  return kind == Big5Kind::kAscii || kind == Big5Kind::kCharacter || kind == Big5Kind::kUserDefined;
}

// What tells that text is Big5 when it may as well be UTF-8, for the
// character of kind `kind` at `bytes`: valid Big5, but not a user-defined
// character of 8140-A0FE. UTF-8 text read as Big5 falls on those pairs all
// the time (a continuation byte 0x81-0xA0 taken for a lead byte, before the
// next character's lead byte), so a file that holds them is no more Big5
// than UTF-8. The other user-defined pairs it never reaches, as their lead
// bytes start no Chinese character in UTF-8: those are a school's own
// characters, and as much Big5 as any.
constexpr bool shows_big5(const unsigned char* bytes, Big5Kind kind) {
  return kind == Big5Kind::kAscii || kind == Big5Kind::kCharacter ||
         (kind == Big5Kind::kUserDefined && bytes[0] > 0xA0);
}

}  // namespace orglist

#endif  // ORGLIST_ENCODING_BIG5_CHARACTER_H_
