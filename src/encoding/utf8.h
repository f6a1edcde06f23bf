// UTF-8, strictly: one decoder for every reader of UTF-8 in the program (a
// file read as UTF-8, the check's guess that a line is UTF-8, a name shown on
// a UTF-8 terminal), and one rule for where UTF-8 text may be cut.
#ifndef ORGLIST_ENCODING_UTF8_H_
#define ORGLIST_ENCODING_UTF8_H_

#include <cstddef>

namespace orglist {

// The character at the front of some bytes, or what stands in for one.
struct Decoded {
  enum class Status {
    kCharacter,  // `code`, in `size` bytes
    kMalformed,  // `size` (> 0) bytes that stand for no character
    kShort,      // the bytes end inside a character that is right so far
  };
  Status status;
  std::size_t size;
  char32_t code;
};

// The UTF-8 character at `bytes` (`size` > 0). Neither a longer form than
// needed, nor a UTF-16 surrogate, nor a code beyond U+10FFFF is a character.
// A malformed sequence is as long as it went right, and at least one byte,
// so the byte that broke it (a LF, say) starts the next character.
constexpr Decoded decode_utf8(const unsigned char* bytes, std::size_t size) {
  using Status = Decoded::Status;
  const unsigned char lead = bytes[0];
  std::size_t follow = 0;
  char32_t code = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead < 0x80) {
    return {Status::kCharacter, 1, lead};
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    follow = 1;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    follow = 2;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    follow = 3;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {Status::kMalformed, 1, 0};
  }
  for (std::size_t k = 1; k <= follow; ++k) {
    if (k == size) return {Status::kShort, k, 0};
    const unsigned char next = bytes[k];
    if (next < low || next > high) return {Status::kMalformed, k, 0};
    code = code << 6 | (next & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {Status::kCharacter, follow + 1, code};
}

// Writes the UTF-8 of `code`, a character (no surrogate, at most U+10FFFF),
// at `out`, which has room for 4 bytes, and returns how many it took.
constexpr std::size_t encode_utf8(char32_t code, char* out) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | code >> 6);
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xE0 | code >> 12);
    out[1] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | code >> 18);
  out[1] = static_cast<char>(0x80 | (code >> 12 & 0x3F));
  out[2] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
  out[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

// The longest front of the `size` bytes at `text`, at most `room` of them,
// that does not end before a continuation byte: UTF-8 cut there never
// splits a character, and other text loses nothing by it.
constexpr std::size_t utf8_front(const unsigned char* text, std::size_t size, std::size_t room) {
  if (size <= room) return size;
  std::size_t fits = room;
  for (int back = 0; back < 3 && fits > 0 && (text[fits] & 0xC0) == 0x80; ++back) --fits;
  return fits;
}

}  // namespace orglist

#endif  // ORGLIST_ENCODING_UTF8_H_
