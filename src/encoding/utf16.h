// UTF-16, as Windows saves "Unicode" text: the one decoder for a file read as
// UTF-16, beside the UTF-8 one (utf8.h), with the same Decoded.
#ifndef ORGLIST_ENCODING_UTF16_H_
#define ORGLIST_ENCODING_UTF16_H_

#include <cstddef>

#include "encoding/utf8.h"

namespace orglist {

constexpr char32_t utf16_unit(const unsigned char* bytes, bool big_endian) {
  return big_endian ? char32_t{bytes[0]} << 8 | bytes[1] : char32_t{bytes[1]} << 8 | bytes[0];
}

// The UTF-16 character at `bytes` (`size` > 0). A surrogate without its
// partner is malformed on its own, and the unit after it starts the next
// character; `code` then names the surrogate.
constexpr Decoded decode_utf16(const unsigned char* bytes, std::size_t size, bool big_endian) {
  using Status = Decoded::Status;
  if (size < 2) return {Status::kShort, size, 0};
  const char32_t unit = utf16_unit(bytes, big_endian);
  if (unit < 0xD800 || unit > 0xDFFF) return {Status::kCharacter, 2, unit};
  if (unit >= 0xDC00) return {Status::kMalformed, 2, unit};
  if (size < 4) return {Status::kShort, size, unit};
  const char32_t second = utf16_unit(bytes + 2, big_endian);
  if (second < 0xDC00 || second > 0xDFFF) return {Status::kMalformed, 2, unit};
  return {Status::kCharacter, 4, 0x10000 + ((unit - 0xD800) << 10) + (second - 0xDC00)};
}

}  // namespace orglist

#endif  // ORGLIST_ENCODING_UTF16_H_
