// Text-mode reading over a raw byte source, the same on every platform: a CR
// LF pair reads as a single LF, any other CR is an ordinary byte, a byte 0x1A
// ends the data, and a failed read also ends it. The bytes stay in the buffer
// as they were read, up to a 0x1A; a CR that ends a block waits for the next
// one, so that a CR LF pair always stands whole in the buffer and each read
// below drops the CR of a pair as it meets it.
#ifndef ORGLIST_ORGANISATION_TEXT_READER_H_
#define ORGLIST_ORGANISATION_TEXT_READER_H_

#include <cstddef>
#include <cstring>

#include "encoding/text_mode.h"
#include "io/byte_stream.h"

namespace orglist {

class TextReader {
 public:
  static constexpr int kEnd = -1;

  // Reads `source` through `buffer`, whose capacity must be at least 2 (a CR
  // and the byte after it). `source` may be null: the data is then empty.
  // Neither is owned. Raw bytes are read only when the next text byte is
  // asked for and none is buffered, so nothing is read ahead of need except
  // the one byte after a CR that ends a block.
  TextReader(ByteSource* source, unsigned char* buffer, std::size_t capacity)
      : source_(source), buffer_(buffer), capacity_(capacity), source_done_(source == nullptr) {}

  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // The next text byte (0..255), left in place, or kEnd at the end of the data.
  int peek() {
    if (pos_ == len_ && !fill()) return kEnd;
    return at_pair() ? kLf : buffer_[pos_];
  }

  // Consumes the next text byte, which peek() must have shown to be there.
  void advance() { pos_ += at_pair() ? 2 : 1; }

  // How read_line stopped.
  enum class LineStop {
    kLineEnd,  // at a LF, which was consumed
    kFull,     // `max` bytes were taken and the next byte is not a LF; it stays unread
    kEnd,      // at the end of the data
  };

  // Takes the bytes of the current line, up to `max` of them, into `out` and
  // sets `taken` to their number. The line's LF is consumed but not stored.
  // A line that stands whole in the buffer, as almost every line does, is
  // taken here with one search and one copy.
  LineStop read_line(unsigned char* out, std::size_t max, std::size_t& taken) {
    taken = take_to_line_end(out, max);
    return taken != kNoLineEnd ? LineStop::kLineEnd : read_line_on(out, max, taken);
  }

  // Where the current line stands whole in the buffer, its LF there too,
  // and its text fits in `room` bytes: consumes it with its line end and
  // returns where its text starts in the buffer, which stays as it is until
  // the next read of the source; `size` is the text's size and `visible` how
  // many of its bytes stand before the first NUL. Otherwise consumes nothing
  // and returns null.
  const unsigned char* take_line_in_place(std::size_t room, std::size_t& size,
                                          std::size_t& visible) {
    const unsigned char* start = buffer_ + pos_;
    const std::size_t available = len_ - pos_;
    // A LF two bytes after the last byte that fits, behind a CR, still ends
    // the line.
    const std::size_t look = available < room + 2 ? available : room + 2;
    const void* lf = std::memchr(start, kLf, look);
    if (lf == nullptr) return nullptr;
    const std::size_t n = static_cast<const unsigned char*>(lf) - start;
    const std::size_t text = n > 0 && text_mode::is_cr_lf(start[n - 1], start[n]) ? n - 1 : n;
    if (text > room) return nullptr;
    // Bytes before nul_at_ hold no NUL, so a name is seldom searched twice.
    visible = pos_ + text <= nul_at_ ? text : visible_before_nul(text);
    size = text;
    pos_ += n + 1;
    return start;
  }

  // Takes, one after another, lines that take_line_in_place would take
  // and that hold no NUL, up to `most` of them, calling `each(text, size)`
  // for each, until `each` returns false; the line that `each` is called
  // for counts as taken, and the reader stands behind the last line taken
  // once this returns. Returns how many lines were taken. `each` must not
  // read through this reader: the reader's state is kept in registers
  // meanwhile, as this is the listing's loop. The byte before the buffer
  // must be one that may be read.
  template <typename Each>
  [[gnu::always_inline]] std::size_t take_lines_in_place(std::size_t room, std::size_t most,
                                                         Each&& each) {
    // Few values live across the calls, so that they all stay in registers.
    const unsigned char* line = buffer_ + pos_;
    // Lines are looked for before the first NUL only: the line that holds
    // it is found by none, and is read_name's.
    const unsigned char* const end = buffer_ + nul_at_;
    std::size_t left = most;
    while (left > 0) {
      // Unbounded: a line too long is met once, as it fails its reader.
      const auto* lf = static_cast<const unsigned char*>(std::memchr(line, kLf, end - line));
      if (lf == nullptr) break;
      // An empty line's LF has before it the line end before, or the byte
      // before the buffer; were that a CR, the line would come out of a
      // size too large, and go to read_name.
      const unsigned char* text_end = lf[-1] == kCr ? lf - 1 : lf;
      const std::size_t size = text_end - line;
      if (size > room) break;
      const unsigned char* text = line;
      line = lf + 1;
      --left;
      if (!each(text, size)) break;
    }
    pos_ = line - buffer_;
    return most - left;
  }

  // True once the data has ended because the source failed to read.
  bool read_failed() const { return source_failed_; }

  // True once the data has ended at a byte 0x1A.
  bool ended_at_eof_byte() const { return eof_byte_; }

  // After the data ended at a byte 0x1A: whether any byte stands behind it.
  // Reads the source once more if that is not known yet; only a check of the
  // file asks this, never the listing.
  bool has_bytes_after_eof_byte();

 private:
  // The bytes text mode gives a meaning, shared with the pause (pause.h),
  // which reads standard input's line one byte at a time by the same rules.
  static constexpr unsigned char kCr = text_mode::kCr;
  static constexpr unsigned char kLf = text_mode::kLf;
  static constexpr unsigned char kEndOfFile = text_mode::kEndOfFile;

  // Whether the next byte, which must be in the buffer, is the CR of a CR LF
  // pair.
  bool at_pair() const {
    return pos_ + 1 < len_ && text_mode::is_cr_lf(buffer_[pos_], buffer_[pos_ + 1]);
  }

  static constexpr std::size_t kNoLineEnd = static_cast<std::size_t>(-1);

  // Where the line's LF stands in the buffer and the text before it fits in
  // `room` bytes: copies that text to `out`, consumes it with its line end
  // and returns its size. Otherwise consumes nothing and returns kNoLineEnd.
  std::size_t take_to_line_end(unsigned char* out, std::size_t room) {
    std::size_t size = 0;
    std::size_t visible = 0;
    const unsigned char* at = take_line_in_place(room, size, visible);
    if (at == nullptr) return kNoLineEnd;
    std::memcpy(out, at, size);
    return size;
  }

  // How many of the `size` bytes at pos_ stand before a NUL, for a line that
  // reaches nul_at_; moves nul_at_ on to the first NUL behind them.
  std::size_t visible_before_nul(std::size_t size);

  bool fill();
  bool fill_block();
  std::size_t settle(std::size_t raw_length);
  LineStop read_line_on(unsigned char* out, std::size_t max, std::size_t& taken);

  ByteSource* source_;
  unsigned char* buffer_;
  std::size_t capacity_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  // Where the buffer's first NUL at or after pos_ stands, or len_: no NUL
  // stands before it. Once pos_ has passed it, it tells nothing, and the
  // next line read in place searches again.
  std::size_t nul_at_ = 0;
  bool source_done_;
  bool source_failed_ = false;
  bool held_cr_ = false;  // a CR that ended the last block, waiting for the block after it
  bool eof_byte_ = false;
  bool bytes_after_eof_byte_ = false;  // seen in the same block as the 0x1A
};

}  // namespace orglist

#endif  // ORGLIST_ORGANISATION_TEXT_READER_H_
