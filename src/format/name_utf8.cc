#include "format/name_utf8.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "encoding/big5_character.h"
#include "encoding/cp950.h"
#include "encoding/cp950_table.h"
#include "encoding/digits.h"
#include "encoding/utf8.h"
#include "format/name_text.h"
#include "output/shown_text.h"

namespace orglist {
namespace {

using Piece = NameUtf8::Piece;
using name_utf8::needs_guard;

// The key of two bytes read at once, in the machine's own order.
constexpr unsigned key_of(unsigned first, unsigned second) {
  return std::endian::native == std::endian::little ? second << 8 | first : first << 8 | second;
}

struct Pieces {
  // Every pair, as cp950::decode reads it: its character, or U+FFFD where
  // it stands for none. Any other two bytes are no pair, and are left out,
  // as is a pair of a control character, were there one.
  Pieces() {
    // cp950::kToUnicode holds the pairs in this order.
    const std::uint16_t* code = cp950::kToUnicode;
    for (unsigned lead = cp950::kFirstLead; lead <= cp950::kLastLead; ++lead) {
      // Every trail byte below is one: its pair is plain, and quiet, where
      // its lead's first is.
      const auto first = static_cast<unsigned char>(cp950::kLowTrailFirst);
      const bool plain = is_plain_pair(static_cast<unsigned char>(lead), first);
      const bool quiet = CheckWalk::is_quiet_pair(static_cast<unsigned char>(lead), first);
      for (unsigned trail = cp950::kLowTrailFirst; trail <= cp950::kHighTrailLast; ++trail) {
        if (trail == cp950::kLowTrailLast + 1) trail = cp950::kHighTrailFirst;
        const char32_t character = *code != 0 ? *code : cp950::kReplacement;
        ++code;
        if (character < 0xA0) continue;
        Piece& piece = all[key_of(lead, trail)];
        char utf8[4];
        const std::size_t size = encode_utf8(character, utf8);
        piece.shape = static_cast<unsigned char>(size | (plain ? Piece::kPlain : 0) |
                                                 (quiet ? Piece::kQuiet : 0));
        std::memcpy(piece.bytes, utf8, 3);
      }
    }
  }
  // Made only as a static, whose bytes start at 0: what is left out is
  // not written again.
  std::array<Piece, 0x10000> all;
};

}  // namespace

NameUtf8::NameUtf8() {
  static const Pieces pieces;
  pieces_ = pieces.all.data();
}

std::size_t NameUtf8::csv_field(std::string_view name, char* out) const {
  NameSeen seen = NameSeen::kNotPlain;
  return static_cast<std::size_t>(write_csv_field(name, out, seen) - out);
}

std::size_t NameUtf8::json_string(std::string_view name, char* out) const {
  NameSeen seen = NameSeen::kNotPlain;
  return static_cast<std::size_t>(write_json_string(name, out, seen) - out);
}

NameUtf8::Piece NameUtf8::piece(unsigned char lead, unsigned char next) const {
  return pieces_[key_of(lead, next)];
}

[[gnu::noinline]] std::size_t csv_field_by_character(std::string_view name, char* out) {
  // A comma and a quote are ASCII, and no second byte of a Big5 pair is
  // either, so the name's bytes tell whether it needs quotes.
  const bool quoted = name.find_first_of(",\"") != std::string_view::npos;
  std::size_t size = 0;
  if (quoted) out[size++] = '"';
  if (needs_guard(name)) out[size++] = '\'';
  for_each_character(name, [&](char32_t code) {
    if (code == '"') {
      out[size++] = '"';
      out[size++] = '"';
    } else if (is_control_character(code)) {
      spell_byte(static_cast<unsigned char>(code), out + size);
      size += 4;
    } else {
      size += encode_utf8(code, out + size);
    }
  });
  if (quoted) out[size++] = '"';
  return size;
}

[[gnu::noinline]] std::size_t json_string_by_character(std::string_view name, char* out) {
  std::size_t size = 0;
  out[size++] = '"';
  for_each_character(name, [&](char32_t code) {
    if (code == '"' || code == '\\') {
      out[size++] = '\\';
      out[size++] = static_cast<char>(code);
    } else if (code == '\t') {
      out[size++] = '\\';
      out[size++] = 't';
    } else if (code == '\r') {
      out[size++] = '\\';
      out[size++] = 'r';
    } else if (is_control_character(code)) {
      const char escaped[] = {'\\', 'u', '0', '0', kHexDigits[code >> 4], kHexDigits[code & 15]};
      std::memcpy(out + size, escaped, sizeof escaped);
      size += sizeof escaped;
    } else {
      size += encode_utf8(code, out + size);
    }
  });
  out[size++] = '"';
  return size;
}

}  // namespace orglist
