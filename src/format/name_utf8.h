// A name's Big5 bytes written as the UTF-8 of a CSV field or a JSON string,
// each character as name_text.h reads it. A pair is one look-up in a table
// made once, mapped or not: 4 bytes for each two bytes, found by the two
// bytes as they stand (65,536 entries, 256 KiB, of which only those of the
// lead bytes 0x81-0xFE, 126 KiB, are ever written or read). The ASCII
// between pairs is copied as it is. A name holding a character that is
// quoted, escaped or spelled out, a CSV field that needs quotes, and a name
// with a lead byte alone or a byte that is not Big5 is written a character
// at a time instead, by the rules below, which are the formats' own: the
// table only makes the common name cheap.
#ifndef ORGLIST_FORMAT_NAME_UTF8_H_
#define ORGLIST_FORMAT_NAME_UTF8_H_

#include <cstddef>
#include <string_view>

#include "organisation/organisation_reader.h"

namespace orglist {

// The room a field or a string of a name (at most kMaxNameBytes) may take,
// with one byte more: a character from the table is copied as its 4 bytes.
// A CSV field: each byte as at most 4 (a control character spelled out),
// quotes and the guard. A JSON string: each byte as at most 6 (\u00HH) and
// its quotes.
inline constexpr std::size_t kCsvFieldRoom = 4 * kMaxNameBytes + 3 + 1;
inline constexpr std::size_t kJsonStringRoom = 6 * kMaxNameBytes + 2 + 1;

class NameUtf8 {
 public:
  // The first one made makes the table.
  NameUtf8();

  // Writes the CSV field of `name` at `out` (room for kCsvFieldRoom) and
  // returns its size: in double quotes, its quotes doubled, where it holds
  // a comma or a quote; after a ' where it starts with =, +, -, @, a TAB, a
  // CR or a '; a control character as \xHH.
  std::size_t csv_field(std::string_view name, char* out) const;

  // Writes the JSON string of `name` at `out` (room for kJsonStringRoom)
  // and returns its size: in double quotes; a quote and a backslash after a
  // backslash, a TAB as \t, a CR as \r, any other control character as
  // \u00HH.
  std::size_t json_string(std::string_view name, char* out) const;

  // The UTF-8 of a pair, a byte of 0x80 or more and the byte after it:
  // `size` (2 or 3) bytes of `bytes`; `size` 0 where the two bytes are no
  // pair or make a character that needs care (U+0080, a control).
  struct Piece {
    char bytes[3];
    unsigned char size;
  };
  Piece piece(unsigned char lead, unsigned char next) const { return pieces_[lead << 8 | next]; }

 private:
  // Writes the UTF-8 of `name`, with nothing of it to quote, escape or
  // guard, at `at` and returns where it ends; nullptr where some of it
  // needs care: an ASCII byte that `stops`, or a character the table leaves
  // out.
  char* write_plain(const unsigned char* name, std::size_t size, const bool* stops, char* at) const;

  const Piece* pieces_;
};

// The same, a character at a time as name_text.h reads them: for the names
// the table leaves out.
std::size_t csv_field_by_character(std::string_view name, char* out);
std::size_t json_string_by_character(std::string_view name, char* out);

}  // namespace orglist

#endif  // ORGLIST_FORMAT_NAME_UTF8_H_
