#include "check/check_encoding.h"

#include "encoding/big5.h"
#include "encoding/big5_character.h"
#include "encoding/utf8.h"

namespace orglist {
namespace {

// Whether the bytes are UTF-8 text with at least one character beyond
// ASCII; the last character may be cut short, as a line's sample is.
bool looks_like_utf8(const unsigned char* bytes, std::size_t size) {
  bool beyond_ascii = false;
  for (std::size_t i = 0; i < size;) {
    const Decoded d = decode_utf8(bytes + i, size - i);
    if (d.status == Decoded::Status::kMalformed) return false;
    if (d.status == Decoded::Status::kShort) return true;  // right as far as it goes
    beyond_ascii = beyond_ascii || d.size > 1;
    i += d.size;
  }
  return beyond_ascii;
}

}  // namespace

EncodingIssue find_encoding_issue(const unsigned char* bytes, std::size_t size,
                                  bool at_file_start) {
  if (at_file_start && size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    return {EncodingIssue::kByteOrderMark, 0};
  }
  bool unmapped_found = false;
  std::size_t unmapped_at = 0;
  for (std::size_t i = 0; i < size;) {
    const Big5Character c = big5_character(bytes + i, size - i);
    if (c.kind == Big5Kind::kUnmapped && !unmapped_found) {
      unmapped_found = true;
      unmapped_at = i;
    } else if (!is_valid_big5(c.kind) && c.kind != Big5Kind::kUnmapped) {
      // A lead byte that ends the line has no trail byte to come.
      if (looks_like_utf8(bytes, size)) return {EncodingIssue::kUtf8, 0};
      return {EncodingIssue::kNotBig5, i};
    }
    i += c.size;
  }
  if (unmapped_found) return {EncodingIssue::kUnmappedPair, unmapped_at};
  return {};
}

std::size_t whole_characters(const unsigned char* bytes, std::size_t size, bool cut) {
  std::size_t i = 0;
  while (i < size) {
    const std::size_t length = big5_character_length(bytes + i, size - i);
    if (cut && length == 1 && i + 1 == size && is_big5_lead(bytes[i])) return i;
    i += length;
  }
  return size;
}

bool is_full_width_digit_or_space(const unsigned char* bytes, std::size_t size) {
  if (size < 2) return false;
  return (bytes[0] == 0xA2 && bytes[1] >= 0xAF && bytes[1] <= 0xB8) ||
         (bytes[0] == 0xA1 && bytes[1] == 0x40);
}

}  // namespace orglist
