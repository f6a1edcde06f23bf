#include "encoding/big5_conversion.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "encoding/cp950.h"
#include "encoding/cp950_table.h"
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

// The UTF-8 character above ASCII at block[pos], decoded whole: put, and
// true; false where it runs past `len` and the rest of it may yet come.
inline bool put_other(const unsigned char* block, std::size_t& pos, std::size_t len, bool data_ends,
                      const std::uint16_t* pairs, const TextCursor& in, const Big5Out& to,
                      std::size_t& at, ConversionRecord& record) {
  Decoded d = decode_utf8(block + pos, len - pos);
  if (d.status == Status::kShort) {
    if (!data_ends) return false;
    d = short_at_end(d, false);
  }
  put(d, pairs, in, pos, to, at, record);
  return true;
}

// The quick way's tables, for a character of three bytes of UTF-8. Its first
// two bytes, as they stand (two_bytes), lead to a row of 64 characters, one
// for each third byte 80-BF, by where the row starts; a row holds each character's pair as it is
// written, lead byte first, or 0 where code page 950 lacks it. Row 0 is all
// 0, for the first two bytes of anything else: a byte below E0 or above EF,
// a second byte that is no continuation byte, the longer form E0 80-9F, a
// surrogate ED A0-BF, a row without a character of code page 950. Made when
// first asked, from code page 950's list; a file of Chinese touches a few
// dozen KiB of them.
constexpr std::size_t kRowSize = 64;
// Rows that hold a character, at most: 16 lead bytes of 64 second bytes, but
// for the 32 of E0 that are longer forms and the 32 of ED that are
// surrogates. Where the last row starts fits in 16 bits.
constexpr std::size_t kRowsWithCharacters = 16 * 64 - 64;
static_assert(kRowsWithCharacters * kRowSize <= 0xFFFF);

struct ThreeByteTables {
  std::uint16_t row_of[0x10000];
  std::uint16_t written[(kRowsWithCharacters + 1) * kRowSize];
};

inline std::uint16_t two_bytes(const unsigned char* bytes) {
  std::uint16_t two;
  std::memcpy(&two, bytes, 2);
  return two;
}

const ThreeByteTables& three_byte_tables() {
  static const ThreeByteTables* const made = [] {
    // Zero where nothing is written, as a static starts.
    static ThreeByteTables three_byte;
    std::size_t rows = 0;
    for (std::size_t i = 0; i < cp950::kFromUnicodeSize; ++i) {
      const cp950::Entry& e = cp950::kFromUnicode[i];
      if (e.code < 0x800) continue;
      const unsigned char bytes[2] = {static_cast<unsigned char>(0xE0 | e.code >> 12),
                                      static_cast<unsigned char>(0x80 | (e.code >> 6 & 0x3F))};
      std::uint16_t& row = three_byte.row_of[two_bytes(bytes)];
      if (row == 0) row = static_cast<std::uint16_t>(++rows * kRowSize);
      std::uint16_t& written = three_byte.written[row + (e.code & 0x3F)];
      // The first pair listed for a character is its pair, as cp950.h says.
      if (written != 0) continue;
      const unsigned char pair[2] = {static_cast<unsigned char>(e.pair >> 8),
                                     static_cast<unsigned char>(e.pair & 0xFF)};
      written = two_bytes(pair);
    }
    return &three_byte;
  }();
  return *made;
}

// UTF-8, the way most files come: ASCII, and a character of three bytes that
// code page 950 has (all of Chinese), are converted on the spot, the latter
// by one look-up of its row and one of its pair; everything else goes through
// the one decoder (utf8.h). What moves on is kept in locals: a store through
// `out` could be to anything a reference leads to.
void from_utf8(const TextCursor& in, const Big5Out& to, ConversionRecord& record) {
  const unsigned char* const block = in.bytes;
  const std::uint16_t* const pairs = cp950::pairs_by_code();
  const ThreeByteUtf8 quick;
  const std::size_t len = in.len;
  const std::size_t capacity = to.capacity;
  unsigned char* const out = to.out;
  std::size_t pos = in.pos;
  std::size_t at = to.at;
  while (at < capacity && pos < len) {
    // The run of what needs nothing but the quick way, while three bytes are
    // in view and two fit. A step never puts more bytes than it takes, so
    // one bound on `pos` keeps both: before `stop`, len - pos >= 3 and
    // capacity - at >= 2.
    if (len - pos >= 3 && capacity - at >= 2) {
      const std::size_t stop = pos + std::min(len - pos - 2, capacity - at - 1);
      const ThreeByteUtf8::Run run =
          quick.convert_run(block, pos, stop, out, at, [](unsigned char) { return false; });
      pos = run.pos;
      at = run.size;
      if (pos < stop) {
        // A character the quick way does not take.
        if (!put_other(block, pos, len, in.data_ends, pairs, in, to, at, record)) break;
        continue;
      }
    }
    if (at == capacity || pos == len) break;
    // One character the other way: near the end of what is in view or of
    // the room.
    const unsigned char lead = block[pos];
    if (lead < 0x80) {
      out[at++] = lead;
      ++pos;
      continue;
    }
    if (!put_other(block, pos, len, in.data_ends, pairs, in, to, at, record)) break;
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

ThreeByteUtf8::ThreeByteUtf8()
    : row_of_(three_byte_tables().row_of), written_(three_byte_tables().written) {}

void convert_to_big5(FoundEncoding saved_as, const TextCursor& in, const Big5Out& to,
                     ConversionRecord& record) {
  if (is_utf8(saved_as)) {
    from_utf8(in, to, record);
  } else {
    from_utf16(saved_as == FoundEncoding::kUtf16Be, in, to, record);
  }
}

}  // namespace orglist
