// A name's Big5 bytes written as the UTF-8 of a CSV field or a JSON string,
// each character as name_text.h reads it. A pair is one look-up in a table
// made once, mapped or not: 4 bytes for each two bytes, found by the two
// bytes read at once as one 16-bit key, in the machine's own order (65,536
// entries, 256 KiB, of which only those of the lead bytes 0x81-0xFE, 126
// KiB, are ever written or read). A run of plain pairs (big5_character.h)
// of three UTF-8 bytes each, nearly every name, has a loop of its own; the
// ASCII between pairs is copied as it is. Each name is told plain or not on
// the way, for a check that goes along (check.h). A name holding a character that is
// quoted, escaped or spelled out, a CSV field that needs quotes, and a name
// with a lead byte alone or a byte that is not Big5 is written a character
// at a time instead, by the rules below, which are the formats' own: the
// table only makes the common name cheap.
#ifndef ORGLIST_FORMAT_NAME_UTF8_H_
#define ORGLIST_FORMAT_NAME_UTF8_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "check/check.h"
#include "encoding/big5_character.h"
#include "format/name_text.h"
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
  std::size_t csv_field(std::string_view name, char* out) const {
    NameSeen seen = NameSeen::kNotPlain;
    return csv_field(name, out, seen);
  }
  // The same, and `plain`: whether the name is plain Big5 text
  // (is_plain_big5).
  inline std::size_t csv_field(std::string_view name, char* out, NameSeen& seen) const;

  // Writes the JSON string of `name` at `out` (room for kJsonStringRoom)
  // and returns its size: in double quotes; a quote and a backslash after a
  // backslash, a TAB as \t, a CR as \r, any other control character as
  // \u00HH.
  std::size_t json_string(std::string_view name, char* out) const {
    NameSeen seen = NameSeen::kNotPlain;
    return json_string(name, out, seen);
  }
  inline std::size_t json_string(std::string_view name, char* out, NameSeen& seen) const;

  // The UTF-8 of a pair, a byte of 0x80 or more and the byte after it:
  // size() (2 or 3) bytes of `bytes`; size() 0 where the two bytes are no
  // pair or make a character that needs care (U+0080, a control). plain()
  // where it is a plain pair, quiet() where it is a quiet one
  // (CheckWalk::is_quiet_pair).
  struct Piece {
    static constexpr unsigned char kSizeBits = 0x03;
    static constexpr unsigned char kPlain = 0x80;
    static constexpr unsigned char kQuiet = 0x40;
    char bytes[3];
    unsigned char shape;  // its size, kPlain and kQuiet
    unsigned size() const { return shape & kSizeBits; }
    bool plain() const { return (shape & kPlain) != 0; }
    bool quiet() const { return (shape & kQuiet) != 0; }
  };
  Piece piece(unsigned char lead, unsigned char next) const;

 private:
  // Writes the UTF-8 of `name`, with nothing of it to quote, escape or
  // guard, at `at` and returns where it ends, with `seen` as csv_field
  // tells it; nullptr where some of it needs care: an ASCII byte that
  // `stops`, or a character the table leaves out.
  inline char* write_plain(const unsigned char* name, std::size_t size, const bool* stops, char* at,
                           NameSeen& seen) const;

  const Piece* pieces_;
};

// The same, a character at a time as name_text.h reads them: for the names
// the table leaves out.
std::size_t csv_field_by_character(std::string_view name, char* out);
std::size_t json_string_by_character(std::string_view name, char* out);

// What the common name's path, below, needs inline.
namespace name_utf8 {

// The key of two bytes read at once, in the machine's own order.
constexpr unsigned key_of(unsigned first, unsigned second) {
  return std::endian::native == std::endian::little ? second << 8 | first : first << 8 | second;
}

// A quiet pair of three UTF-8 bytes: what the loops of the common name
// take. The shapes of pairs ANDed are this only where each is, as no shape
// has a bit that it lacks.
inline constexpr unsigned char kQuietOfThree =
    NameUtf8::Piece::kPlain | NameUtf8::Piece::kQuiet | 3;

// A piece read as one word, and where its shape stands in it.
inline std::uint32_t word_of(const NameUtf8::Piece& piece) {
  std::uint32_t word = 0;
  std::memcpy(&word, &piece, sizeof word);
  return word;
}
inline constexpr int kShapeShift = std::endian::native == std::endian::little ? 24 : 0;
inline constexpr std::uint32_t kShapeOfWord = std::uint32_t{0xFF} << kShapeShift;
inline constexpr std::uint32_t kQuietWord = std::uint32_t{kQuietOfThree} << kShapeShift;

// The ASCII bytes that a CSV field or a JSON string writes with care.
constexpr std::array<bool, 0x80> stops_of(std::string_view also) {
  std::array<bool, 0x80> stops{};
  for (unsigned byte = 0; byte < 0x80; ++byte) {
    stops[byte] = is_control_character(byte) || also.find(static_cast<char>(byte)) != also.npos;
  }
  return stops;
}
inline constexpr std::array<bool, 0x80> kCsvStops = stops_of(",\"");
inline constexpr std::array<bool, 0x80> kJsonStops = stops_of("\"\\\t");

// A spreadsheet takes a cell that starts so for a formula, which may
// compute, link or run: a leading ' keeps it text, and is not shown. A name
// that starts with ' has one more, so that reading the sheet back takes off
// exactly the one put there.
constexpr bool needs_guard(std::string_view name) {
  if (name.empty()) return false;
  switch (name[0]) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
    case '\'':
      return true;
    default:
      return false;
  }
}

}  // namespace name_utf8

inline char* NameUtf8::write_plain(const unsigned char* name, std::size_t size, const bool* stops,
                                   char* at, NameSeen& seen) const {
  using name_utf8::kQuietWord;
  using name_utf8::kShapeOfWord;
  const Piece* const pieces = pieces_;
  const unsigned char* const end = name + size;
  const auto word_at = [pieces](const unsigned char* pair) {
    std::uint16_t key = 0;
    std::memcpy(&key, pair, 2);
    return name_utf8::word_of(pieces[key]);
  };
  static_assert(sizeof(Piece) == 4);
  // Quiet pairs four at a time while eight bytes are left, then one at a
  // time: each piece's four bytes are stored, and the next overwrites the
  // fourth.
  if (size >= 8) {
    for (const unsigned char* const stop = end - 7; name < stop; name += 8, at += 12) {
      const std::uint32_t w0 = word_at(name);
      const std::uint32_t w1 = word_at(name + 2);
      const std::uint32_t w2 = word_at(name + 4);
      const std::uint32_t w3 = word_at(name + 6);
      if ((w0 & w1 & w2 & w3 & kShapeOfWord) != kQuietWord) break;
      std::memcpy(at, &w0, 4);
      std::memcpy(at + 3, &w1, 4);
      std::memcpy(at + 6, &w2, 4);
      std::memcpy(at + 9, &w3, 4);
    }
  }
  // Up to the last byte, each lead byte has one after it; the last, if it
  // is a lead byte, is alone and needs care.
  const unsigned char* const last = size > 0 ? end - 1 : end;
  while (name < last) {
    const std::uint32_t word = word_at(name);
    if ((word & kShapeOfWord) != kQuietWord) break;
    std::memcpy(at, &word, 4);
    at += 3;
    name += 2;
  }
  if (name == end && size > 0) {
    seen = NameSeen::kQuiet;
    return at;
  }
  bool all_plain = true;
  while (name < last) {
    const unsigned byte = *name;
    if (byte < 0x80) {
      if (stops[byte]) return nullptr;
      all_plain = all_plain && byte != '?';
      *at++ = static_cast<char>(byte);
      ++name;
      continue;
    }
    std::uint16_t key = 0;
    std::memcpy(&key, name, 2);
    const Piece& p = pieces[key];
    const unsigned utf8_size = p.size();
    if (utf8_size == 0) return nullptr;
    all_plain = all_plain && p.plain();
    std::memcpy(at, &p, sizeof p);
    at += utf8_size;
    name += 2;
  }
  if (name != end) {
    const unsigned byte = *name;
    if (byte >= 0x80 || stops[byte]) return nullptr;
    all_plain = all_plain && is_plain_ascii(static_cast<unsigned char>(byte));
    *at++ = static_cast<char>(byte);
  }
  seen = all_plain ? NameSeen::kPlain : NameSeen::kNotPlain;
  return at;
}

// What a name the table leaves out is to the check.
inline NameSeen seen_alone(const unsigned char* bytes, std::size_t size) {
  return is_plain_big5(bytes, size) ? NameSeen::kPlain : NameSeen::kNotPlain;
}

inline std::size_t NameUtf8::csv_field(std::string_view name, char* out, NameSeen& seen) const {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(name.data());
  char* at = out;
  if (name_utf8::needs_guard(name)) *at++ = '\'';
  at = write_plain(bytes, name.size(), name_utf8::kCsvStops.data(), at, seen);
  if (at == nullptr) {
    seen = seen_alone(bytes, name.size());
    return csv_field_by_character(name, out);
  }
  return static_cast<std::size_t>(at - out);
}

inline std::size_t NameUtf8::json_string(std::string_view name, char* out, NameSeen& seen) const {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(name.data());
  char* at = write_plain(bytes, name.size(), name_utf8::kJsonStops.data(), out + 1, seen);
  if (at == nullptr) {
    seen = seen_alone(bytes, name.size());
    return json_string_by_character(name, out);
  }
  out[0] = '"';
  *at++ = '"';
  return static_cast<std::size_t>(at - out);
}

}  // namespace orglist

#endif  // ORGLIST_FORMAT_NAME_UTF8_H_
