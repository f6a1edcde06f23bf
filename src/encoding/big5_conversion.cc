#include "encoding/big5_conversion.h"

#include <cstdint>

#include "encoding/cp950.h"
#include "encoding/utf16.h"
#include "encoding/utf8.h"

namespace orglist {
namespace {

constexpr unsigned char kQuestionMark = 0x3F;

using Status = Decoded::Status;

// What a character cut short by the end of the data is: a UTF-8 sequence as
// far as it went, a UTF-16 surrogate whose partner never came, or a byte
// without its second.
Decoded short_at_end(const Decoded& cut, bool utf16) {
  if (!utf16) return {Status::kMalformed, cut.size, 0};
  if (cut.size >= 2) return {Status::kMalformed, 2, cut.code};
  return {Status::kMalformed, 1, 0};
}

// Puts the character above ASCII, or what stands in for one, that `d` found
// at in[pos], at out[at], and moves both past it.
inline void put(const Decoded& d, const std::uint16_t* pairs, const TextCursor& in,
                std::size_t& pos, const Big5Out& to, std::size_t& at, ConversionRecord& record) {
  const std::uint16_t pair = d.status == Status::kCharacter && d.code <= 0xFFFF ? pairs[d.code] : 0;
  if (pair != 0) {
    to.out[at++] = static_cast<unsigned char>(pair >> 8);
    const auto second = static_cast<unsigned char>(pair & 0xFF);
    if (at < to.capacity) {
      to.out[at++] = second;
    } else {
      to.held = {second, true};
    }
  } else {
    const bool lacking = d.status == Status::kCharacter;
    record.note(at, lacking ? Unconvertible::Why::kLacking : Unconvertible::Why::kMalformed, d.code,
                in.bytes + pos, d.size);
    to.out[at++] = kQuestionMark;
  }
  pos += d.size;
}

// UTF-8, the way most files come: ASCII, and a character of three bytes
// whose lead byte needs no more than the usual check of its continuation
// bytes (all of Chinese, E1-EC), are converted on the spot; everything else
// goes through the one decoder (utf8.h). What moves on is
// kept in locals: a store through `out` could be to anything a reference
// leads to.
void from_utf8(const TextCursor& in, const Big5Out& to, ConversionRecord& record) {
  const unsigned char* const block = in.bytes;
  const std::uint16_t* const pairs = cp950::pairs_by_code();
  const std::size_t len = in.len;
  const std::size_t capacity = to.capacity;
  unsigned char* const out = to.out;
  std::size_t pos = in.pos;
  std::size_t at = to.at;
  while (at < capacity && pos < len) {
    // The run of what needs nothing but the quick way: ASCII, and Chinese
    // characters that code page 950 has, while three bytes are in view and
    // two fit.
    while (len - pos >= 3 && capacity - at >= 2) {
      const unsigned char lead = block[pos];
      if (lead < 0x80) {
        out[at++] = lead;
        ++pos;
        continue;
      }
      const unsigned char second = block[pos + 1];
      const unsigned char third = block[pos + 2];
      if (lead < 0xE1 || lead > 0xEC || (second & 0xC0) != 0x80 || (third & 0xC0) != 0x80) break;
      const std::uint16_t pair =
          pairs[(lead & 0x0Fu) << 12 | (second & 0x3Fu) << 6 | (third & 0x3Fu)];
      if (pair == 0) break;
      out[at] = static_cast<unsigned char>(pair >> 8);
      out[at + 1] = static_cast<unsigned char>(pair & 0xFF);
      at += 2;
      pos += 3;
    }
    if (at == capacity || pos == len) break;
    // One character the other way: near the end of what is in view or of
    // the room, or one that the quick way does not take.
    const unsigned char lead = block[pos];
    if (lead < 0x80) {
      out[at++] = lead;
      ++pos;
      continue;
    }
    Decoded d = decode_utf8(block + pos, len - pos);
    if (d.status == Status::kShort) {
      // The rest of it comes with the next block.
      if (!in.data_ends) break;
      d = short_at_end(d, false);
    }
    put(d, pairs, in, pos, to, at, record);
  }
  in.pos = pos;
  to.at = at;
}

void from_utf16(bool big_endian, const TextCursor& in, const Big5Out& to,
                ConversionRecord& record) {
  const std::uint16_t* const pairs = cp950::pairs_by_code();
  std::size_t pos = in.pos;
  std::size_t at = to.at;
  while (at < to.capacity && pos < in.len) {
    Decoded d = decode_utf16(in.bytes + pos, in.len - pos, big_endian);
    if (d.status == Status::kShort) {
      if (!in.data_ends) break;
      d = short_at_end(d, true);
    }
    if (d.status == Status::kCharacter && d.code < 0x80) {
      to.out[at++] = static_cast<unsigned char>(d.code);
      pos += d.size;
    } else {
      put(d, pairs, in, pos, to, at, record);
    }
  }
  in.pos = pos;
  to.at = at;
}

}  // namespace

void convert_to_big5(FoundEncoding saved_as, const TextCursor& in, const Big5Out& to,
                     ConversionRecord& record) {
  if (is_utf8(saved_as)) {
    from_utf8(in, to, record);
  } else {
    from_utf16(saved_as == FoundEncoding::kUtf16Be, in, to, record);
  }
}

}  // namespace orglist
