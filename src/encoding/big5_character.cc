#include "encoding/big5_character.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "encoding/big5.h"
#include "encoding/cp950.h"

namespace orglist {

Big5Character big5_character(const unsigned char* bytes, std::size_t size) {
  const unsigned char lead = bytes[0];
  if (lead < 0x80) return {Big5Kind::kAscii, 1};
  if (!is_big5_lead(lead)) return {Big5Kind::kInvalid, 1};
  // Must come before bytes[1] is read.
  if (size < 2) return {Big5Kind::kShort, 1};
  if (!is_big5_trail(bytes[1])) return {Big5Kind::kInvalid, 1};
  const char16_t code = cp950::character_of(lead, bytes[1]);
  if (code == 0) return {Big5Kind::kUnmapped, 2};
  return {cp950::is_user_defined(code) ? Big5Kind::kUserDefined : Big5Kind::kCharacter, 2};
}

const bool* leads_of_characters_only() {
  // Filled on the first call and kept; later calls return the same table.
  static const auto* const table = [] {
    static bool leads[256] = {};
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      bool all = true;
      for (int trail = 0x40; trail <= 0xFE && all; ++trail) {
        const unsigned char pair[2] = {static_cast<unsigned char>(lead),
                                       static_cast<unsigned char>(trail)};
        // The loop also crosses 0x7F-0xA0, which are no trail bytes and must not count against the
        // lead.
        if (!is_big5_trail(pair[1])) continue;
        all = big5_character(pair, 2).kind == Big5Kind::kCharacter;
      }
      leads[lead] = all;
    }
    return leads;
  }();
  return table;
}

bool is_plain_pair(unsigned char lead, unsigned char trail) {
  return leads_of_characters_only()[lead] && is_big5_trail(trail);
}

namespace {

// How far plain text goes on from the two bytes read at once as one 16-bit
// key, in the machine's own order: 1 for plain ASCII, 2 for a plain pair, 0
// where it is not plain. 64 KiB, made when first asked, a run of 256 entries
// at a time.
const std::uint8_t* plain_steps() {
  static const auto* const table = [] {
    static std::uint8_t steps[1 << 16];
    const bool* const characters_only = leads_of_characters_only();
    // What a first byte gives where the second is a trail byte, and where
    // it is not.
    std::uint8_t before_trail[256];
    std::uint8_t before_other[256];
    for (int first = 0; first < 256; ++first) {
      const auto byte = static_cast<unsigned char>(first);
      before_other[first] = is_plain_ascii(byte) ? 1 : 0;
      before_trail[first] = byte < 0x80 ? before_other[first] : characters_only[first] ? 2 : 0;
    }
    for (int second = 0; second < 256; ++second) {
      const std::uint8_t* const row =
          is_big5_trail(static_cast<unsigned char>(second)) ? before_trail : before_other;
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(steps + (second << 8), row, 256);  // the first byte is the key's low one
      } else {
        for (int first = 0; first < 256; ++first) steps[first << 8 | second] = row[first];
      }
    }
    return steps;
  }();
  return table;
}

}  // namespace

bool is_plain_big5(const unsigned char* bytes, std::size_t size) {
  const std::uint8_t* const steps = plain_steps();
  std::size_t i = 0;
  while (i + 1 < size) {
    std::uint16_t key = 0;
    std::memcpy(&key, bytes + i, 2);
    const std::uint8_t step = steps[key];
    if (step == 0) return false;
    i += step;
  }
  return i == size || is_plain_ascii(bytes[i]);
}

}  // namespace orglist
