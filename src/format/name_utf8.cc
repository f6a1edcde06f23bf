#include "format/name_utf8.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "encoding/cp950.h"
#include "encoding/cp950_table.h"
#include "encoding/digits.h"
#include "encoding/utf8.h"
#include "format/name_text.h"
#include "output/shown_text.h"

namespace orglist {
namespace {

using Piece = NameUtf8::Piece;

struct Pieces {
  // Every pair, as cp950::decode reads it: its character, or U+FFFD where
  // it stands for none. Any other two bytes are no pair, and are left out,
  // as is a pair of a control character, were there one.
  Pieces() {
    // cp950::kToUnicode holds the pairs in this order.
    const std::uint16_t* code = cp950::kToUnicode;
    for (unsigned lead = cp950::kFirstLead; lead <= cp950::kLastLead; ++lead) {
      for (unsigned trail = cp950::kLowTrailFirst; trail <= cp950::kHighTrailLast; ++trail) {
        if (trail == cp950::kLowTrailLast + 1) trail = cp950::kHighTrailFirst;
        const char32_t character = *code != 0 ? *code : cp950::kReplacement;
        ++code;
        if (character < 0xA0) continue;
        Piece& piece = all[lead << 8 | trail];
        char utf8[4];
        piece.size = static_cast<unsigned char>(encode_utf8(character, utf8));
        std::memcpy(piece.bytes, utf8, 3);
      }
    }
  }
  // Made only as a static, whose bytes start at 0: what is left out is
  // not written again.
  std::array<Piece, 0x10000> all;
};

// The ASCII bytes that a CSV field or a JSON string writes with care.
constexpr std::array<bool, 0x80> stops_of(std::string_view also) {
  std::array<bool, 0x80> stops{};
  for (unsigned byte = 0; byte < 0x80; ++byte) {
    stops[byte] = is_control_character(byte) || also.find(static_cast<char>(byte)) != also.npos;
  }
  return stops;
}
constexpr std::array<bool, 0x80> kCsvStops = stops_of(",\"");
constexpr std::array<bool, 0x80> kJsonStops = stops_of("\"\\\t");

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

}  // namespace

NameUtf8::NameUtf8() {
  static const Pieces pieces;
  pieces_ = pieces.all.data();
}

[[gnu::always_inline]] inline char* NameUtf8::write_plain(const unsigned char* name,
                                                          std::size_t size, const bool* stops,
                                                          char* at) const {
  const Piece* const pieces = pieces_;
  const unsigned char* const end = name + size;
  // Up to the last byte, each lead byte has one after it; the last, if it
  // is a lead byte, is alone and needs care.
  const unsigned char* const last = size > 0 ? end - 1 : end;
  while (name < last) {
    const unsigned byte = *name;
    if (byte < 0x80) {
      if (stops[byte]) return nullptr;
      *at++ = static_cast<char>(byte);
      ++name;
      continue;
    }
    const Piece& p = pieces[byte << 8 | name[1]];
    const unsigned utf8_size = p.size;
    if (utf8_size == 0) return nullptr;
    std::memcpy(at, &p, sizeof p);
    at += utf8_size;
    name += 2;
  }
  if (name != end) {
    const unsigned byte = *name;
    if (byte >= 0x80 || stops[byte]) return nullptr;
    *at++ = static_cast<char>(byte);
  }
  return at;
}

std::size_t NameUtf8::csv_field(std::string_view name, char* out) const {
  char* at = out;
  if (needs_guard(name)) *at++ = '\'';
  at = write_plain(reinterpret_cast<const unsigned char*>(name.data()), name.size(),
                   kCsvStops.data(), at);
  if (at == nullptr) return csv_field_by_character(name, out);
  return static_cast<std::size_t>(at - out);
}

std::size_t NameUtf8::json_string(std::string_view name, char* out) const {
  char* at = write_plain(reinterpret_cast<const unsigned char*>(name.data()), name.size(),
                         kJsonStops.data(), out + 1);
  if (at == nullptr) return json_string_by_character(name, out);
  out[0] = '"';
  *at++ = '"';
  return static_cast<std::size_t>(at - out);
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
