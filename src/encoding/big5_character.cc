#include "encoding/big5_character.h"

#include "encoding/big5.h"
#include "encoding/cp950.h"

namespace orglist {

Big5Character big5_character(const unsigned char* bytes, std::size_t size) {
  const unsigned char lead = bytes[0];
  if (lead < 0x80) return {Big5Kind::kAscii, 1};
  if (!is_big5_lead(lead)) return {Big5Kind::kInvalid, 1};
  if (size < 2) return {Big5Kind::kShort, 1};
  if (!is_big5_trail(bytes[1])) return {Big5Kind::kInvalid, 1};
  const char16_t code = cp950::character_of(lead, bytes[1]);
  if (code == 0) return {Big5Kind::kUnmapped, 2};
  return {cp950::is_user_defined(code) ? Big5Kind::kUserDefined : Big5Kind::kCharacter, 2};
}

}  // namespace orglist
