// A name's Big5 bytes written as the UTF-8 of a CSV field or a JSON string,
// each character as name_text.h reads it. A pair is one look-up in a table
// made once, mapped or not: 4 bytes for each two bytes, found by the two
// bytes read at once as one 16-bit key, in the machine's own order (65,536
// entries, 256 KiB, of which only those of the lead bytes 0x81-0xFE, 126
// KiB, are ever written or read). A name of quiet pairs alone
// (CheckWalk::is_quiet_pair) of three UTF-8 bytes each, nearly every name,
// has a way of its own, a look-up a pair and nothing else; in any other,
// the ASCII between pairs is copied as it is. What a check that goes along
// (check.h) is to learn of each name is told on the way. A name holding a
// character that is quoted, escaped or spelled out, a CSV field that needs
// quotes, and a name with a lead byte alone or a byte that is not Big5 is
// written a character at a time instead, by the rules below, which are the
// formats' own: the table only makes the common name cheap.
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
  std::size_t csv_field(std::string_view name, char* out) const;
  // The same, returning where the field ends, and what the check that
  // goes along learns of the name (check.h): the way of a department's
  // name, the other that of a school's and a college's.
  inline char* write_csv_field(std::string_view name, char* out, NameSeen& seen) const;

  // Writes the JSON string of `name` at `out` (room for kJsonStringRoom)
  // and returns its size: in double quotes; a quote and a backslash after a
  // backslash, a TAB as \t, a CR as \r, any other control character as
  // \u00HH.
  std::size_t json_string(std::string_view name, char* out) const;
  // The same, and what the check that goes along learns of the name,
  // returning where the string ends.
  inline char* write_json_string(std::string_view name, char* out, NameSeen& seen) const;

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
  // Writes the UTF-8 of `name`, `size` bytes, at `at` where it is quiet
  // pairs alone (3 bytes each) and returns where it ends; where it is not,
  // nullptr, and what it wrote is of no account.
  inline char* write_quiet(const unsigned char* name, std::size_t size, char* at) const;
  // Writes the UTF-8 of `name` up to `end`, with nothing of it to quote,
  // escape or guard, at `at` and returns where it ends, with `seen` as
  // write_csv_field tells it for a name that is not quiet; nullptr where
  // some of it needs care: an ASCII byte that `stops`, or a character the
  // table leaves out.
  inline char* write_rest(const unsigned char* name, const unsigned char* end, const bool* stops,
                          char* at, NameSeen& seen) const;

  const Piece* pieces_;
};

// The same, a character at a time as name_text.h reads them: for the names
// the table leaves out.
std::size_t csv_field_by_character(std::string_view name, char* out);
std::size_t json_string_by_character(std::string_view name, char* out);

// What the common name's path, below, needs inline.
namespace name_utf8 {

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
inline constexpr bool kShapeOnTop = std::endian::native == std::endian::little;
inline constexpr int kShapeShift = kShapeOnTop ? 24 : 0;
inline constexpr std::uint32_t kQuietWord = std::uint32_t{kQuietOfThree} << kShapeShift;

// Whether `word`, one piece or pieces ANDed, is of quiet pairs of three:
// where the shape is its top byte, one comparison, as no shape is above
// kQuietOfThree.
inline bool is_quiet_word(std::uint32_t word) {
  static_assert((kQuietOfThree | NameUtf8::Piece::kPlain | NameUtf8::Piece::kQuiet |
                 NameUtf8::Piece::kSizeBits) == kQuietOfThree);
  if constexpr (kShapeOnTop) return word >= kQuietWord;
  return (word & (std::uint32_t{0xFF} << kShapeShift)) == kQuietWord;
}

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
inline constexpr std::array<bool, 256> kGuarded = [] {
  std::array<bool, 256> guarded{};
  for (const char c : {'=', '+', '-', '@', '\t', '\r', '\''})
    guarded[static_cast<unsigned char>(c)] = true;
  return guarded;
}();
constexpr bool needs_guard(std::string_view name) {
  return !name.empty() && kGuarded[static_cast<unsigned char>(name[0])];
}

}  // namespace name_utf8

inline char* NameUtf8::write_quiet(const unsigned char* name, std::size_t size, char* at) const {
  using name_utf8::is_quiet_word;
  static_assert(sizeof(Piece) == 4);
  static_assert(kMaxNameBytes / 2 == 24);
  const Piece* const pieces = pieces_;
  const unsigned char* const end = name + size;
  char* const out_end = at + size + size / 2;  // 3 bytes a pair
  std::uint32_t all = ~std::uint32_t{0};
  // The `back`th pair from the end: its piece is ANDed into `all` and
  // stored whole at its place, from the first pair on, the next pair's
  // overwriting its fourth byte.
  const auto step = [&](std::size_t back) {
    std::uint16_t key = 0;
    std::memcpy(&key, end - 2 * back, 2);
    const std::uint32_t word = name_utf8::word_of(pieces[key]);
    all &= word;
    std::memcpy(out_end - 3 * back, &word, 4);
  };
  // A name of quiet pairs alone has an even size, of 2 bytes or more.
  switch (size) {
    case 48:
      step(24);
      [[fallthrough]];
    case 46:
      step(23);
      [[fallthrough]];
    case 44:
      step(22);
      [[fallthrough]];
    case 42:
      step(21);
      [[fallthrough]];
    case 40:
      step(20);
      [[fallthrough]];
    case 38:
      step(19);
      [[fallthrough]];
    case 36:
      step(18);
      [[fallthrough]];
    case 34:
      step(17);
      [[fallthrough]];
    case 32:
      step(16);
      [[fallthrough]];
    case 30:
      step(15);
      [[fallthrough]];
    case 28:
      step(14);
      [[fallthrough]];
    case 26:
      step(13);
      [[fallthrough]];
    case 24:
      step(12);
      [[fallthrough]];
    case 22:
      step(11);
      [[fallthrough]];
    case 20:
      step(10);
      [[fallthrough]];
    case 18:
      step(9);
      [[fallthrough]];
    case 16:
      step(8);
      [[fallthrough]];
    case 14:
      step(7);
      [[fallthrough]];
    case 12:
      step(6);
      [[fallthrough]];
    case 10:
      step(5);
      [[fallthrough]];
    case 8:
      step(4);
      [[fallthrough]];
    case 6:
      step(3);
      [[fallthrough]];
    case 4:
      step(2);
      [[fallthrough]];
    case 2:
      step(1);
      return is_quiet_word(all) ? out_end : nullptr;
    default:
      return nullptr;
  }
}

inline char* NameUtf8::write_rest(const unsigned char* name, const unsigned char* end,
                                  const bool* stops, char* at, NameSeen& seen) const {
  // Up to the last byte, each lead byte has one after it; the last, if it
  // is a lead byte, is alone and needs care.
  const unsigned char* const last = name < end ? end - 1 : end;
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
    const Piece& p = pieces_[key];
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

inline char* NameUtf8::write_csv_field(std::string_view name, char* out, NameSeen& seen) const {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(name.data());
  if (char* const quiet_end = write_quiet(bytes, name.size(), out)) {
    seen = NameSeen::kQuiet;
    return quiet_end;
  }
  char* at = out;
  if (name_utf8::needs_guard(name)) *at++ = '\'';
  at = write_rest(bytes, bytes + name.size(), name_utf8::kCsvStops.data(), at, seen);
  if (at == nullptr) {
    seen = seen_alone(bytes, name.size());
    return out + csv_field_by_character(name, out);
  }
  return at;
}

inline char* NameUtf8::write_json_string(std::string_view name, char* out, NameSeen& seen) const {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(name.data());
  char* at = out + 1;
  if (char* const quiet_end = write_quiet(bytes, name.size(), at)) {
    seen = NameSeen::kQuiet;
    at = quiet_end;
  } else {
    at = write_rest(bytes, bytes + name.size(), name_utf8::kJsonStops.data(), at, seen);
    if (at == nullptr) {
      seen = seen_alone(bytes, name.size());
      return out + json_string_by_character(name, out);
    }
  }
  out[0] = '"';
  *at++ = '"';
  return at;
}

}  // namespace orglist

#endif  // ORGLIST_FORMAT_NAME_UTF8_H_
