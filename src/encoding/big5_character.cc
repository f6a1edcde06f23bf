/*
 * Sorts the front of a byte string into a Big5Kind, testing the lead byte, then the length, the
 * trail byte's shape and last the mapping.
 */
#include "encoding/big5_character.h"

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

}  // namespace orglist
