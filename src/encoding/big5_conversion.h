// Text saved as UTF-8 or UTF-16, converted to Big5 (code page 950) a block at
// a time, for ConvertingSource (input_encoding.h): a character below 0x80 as
// itself, a character of code page 950 as its pair, and anything else as `?`,
// recorded as a place (conversion_record.h).
#ifndef ORGLIST_ENCODING_BIG5_CONVERSION_H_
#define ORGLIST_ENCODING_BIG5_CONVERSION_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "encoding/conversion_record.h"
#include "encoding/encodings.h"

namespace orglist {

// The text to convert: bytes [pos, len) of `bytes`; `pos` moves on past what
// was converted. Where `data_ends`, nothing follows `len`, and a character
// cut short there is malformed; otherwise it waits for the rest.
struct TextCursor {
  const unsigned char* bytes;
  std::size_t& pos;
  std::size_t len;
  bool data_ends;
};

// The second byte of a pair that had no room in what was served, to go first
// in the next.
struct HeldByte {
  unsigned char byte = 0;
  bool waiting = false;
};

// Where the Big5 goes: out[at, capacity); `at` moves on past what was put.
struct Big5Out {
  unsigned char* out;
  std::size_t& at;
  std::size_t capacity;
  HeldByte& held;
};

// The quick way's look-up, for a reader that converts as it looks (csv_rows.h):
// the pair of a character of three bytes of UTF-8 that code page 950 has, as
// it is written, lead byte first; 0 for anything else, which only
// convert_to_big5 converts.
class ThreeByteUtf8 {
 public:
  ThreeByteUtf8();  // made when first asked
  // The three bytes at `bytes`, the first of them 80 or above.
  std::uint16_t written(const unsigned char* bytes) const {
    const std::size_t third = std::size_t{bytes[2]} - 0x80;
    if (third > 0x3F) return 0;
    std::uint16_t two;
    std::memcpy(&two, bytes, 2);
    return written_[std::size_t{row_of_[two]} + third];
  }

  // Where a run converted by convert_run() stops, and how many bytes are
  // then at its `out`.
  struct Run {
    std::size_t pos;
    std::size_t size;
  };

  // Converts the UTF-8 at `text` from `pos` up to `stop` the quick way, as
  // far as it goes: ASCII that `ends(byte)` does not take for the end of
  // the run, and characters of three bytes that written() has, two bytes
  // each behind the `size` already at `out`. Stops at the first other
  // byte. Three bytes must be in view before `stop`, and the room for two.
  template <typename Ends>
  [[gnu::always_inline]] Run convert_run(const unsigned char* text, std::size_t pos,
                                         std::size_t stop, unsigned char* out, std::size_t size,
                                         Ends ends) const {
    while (pos < stop) {
      const unsigned char byte = text[pos];
      if (byte < 0x80) {
        if (ends(byte)) break;
        out[size++] = byte;
        ++pos;
        continue;
      }
      const std::uint16_t pair = written(text + pos);
      if (pair == 0) break;
      std::memcpy(out + size, &pair, 2);
      size += 2;
      pos += 3;
    }
    return {pos, size};
  }

 private:
  const std::uint16_t* row_of_;
  const std::uint16_t* written_;
};

// Converts whole characters, of text saved as `saved_as` (not kBig5), until `to` is full or `in` is
// used up (or ends in part of one). A place is noted in `record` at its offset in `to.out`.
void convert_to_big5(FoundEncoding saved_as, const TextCursor& in, const Big5Out& to,
                     ConversionRecord& record);

}  // namespace orglist

#endif  // ORGLIST_ENCODING_BIG5_CONVERSION_H_
