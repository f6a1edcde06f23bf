// The organisation file and the reader that takes names and counts from it.
//
// The file is line-oriented text read in text mode (see text_reader.h): a
// school name line, a college count line, then for each college its name
// line, its department count line and one name line per department.
// The reader never reports an error itself. Once a read cannot deliver what
// was asked, the reader is failed for good: every later name is empty and
// every later count is left as it was. The walk of the file (walk.h) is its
// one user.
#ifndef ORGLIST_ORGANISATION_ORGANISATION_READER_H_
#define ORGLIST_ORGANISATION_ORGANISATION_READER_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "io/byte_stream.h"
#include "organisation/count_syntax.h"
#include "organisation/text_reader.h"

namespace orglist {

// The longest name a line may hold, in bytes.
inline constexpr std::size_t kMaxNameBytes = 49;

// How many bytes may be read at a Name's data, whatever its size: its own
// and, behind them, bytes of no meaning. A listing line copies that many,
// a constant that costs a few moves, and writes only the name's.
inline constexpr std::size_t kNameReadableBytes = 64;
static_assert(kMaxNameBytes <= kNameReadableBytes);

// Room for one name of at most 49 bytes followed by a NUL, for a visitor
// that keeps a name beyond the next read.
using NameBuffer = std::array<char, kMaxNameBytes + 1>;

// A name line as read, without its line end: LastRead::stored bytes at
// `data`, NUL bytes included, of which the first `size`, those before the
// first NUL, are the name that every reader shows. A name is a byte string
// and is never decoded. The bytes are not followed by a NUL; they stay
// where they are, mostly where the file's block was read, until the next
// read, and kNameReadableBytes may be read at `data`: only the reader makes
// one, where that holds.
class OrganisationReader;
struct Name {
  const char* data;
  std::size_t size;
  std::string_view text() const { return {data, size}; }

 private:
  friend class OrganisationReader;
  Name(const char* bytes, std::size_t visible) : data(bytes), size(visible) {}
};

// Why a read stopped where it did.
enum class ReadStop {
  kLineEnd,     // at the end of its line, which was consumed (or, for a count, at a non-digit)
  kEndOfData,   // the data ended
  kTooLong,     // the line held more than 49 bytes; the rest stays unread
  kNoNumber,    // a count line without a digit
  kOutOfRange,  // a count outside the range of Count
  kReadError,   // the data ended in a read error among the digits of a count
};

// How the last read went and where it left the reader. The reader's own
// reading needs none of it: it is what the walk and its visitors need to
// tell why a name or a count came out as it did, and on which line and
// column.
struct LastRead {
  // Why the last read stopped. A read on a reader that can read no more
  // (failed, or at the end of the data) reads nothing and leaves the stop of
  // the read that brought it there.
  ReadStop stop = ReadStop::kLineEnd;
  // How many bytes the last read_name stored, NUL bytes included.
  std::size_t stored = 0;
  // The line, counted from 1, that the next byte read belongs to, and how
  // many bytes of that line were read before it.
  std::int64_t line = 1;
  std::int64_t column = 0;
};

class OrganisationReader {
 public:
  // How much one read of the source asks for: big enough that a read costs
  // little beside the lines written for it. The block is on the heap, so
  // that a small stack cannot overflow, and allocated once, before the
  // first read, with kNameReadableBytes behind it and a byte before it.
  static constexpr std::size_t kBlockBytes = 16 * 1024;

  // Reads from `source`, which stays owned by the caller; a null source is a
  // file that could not be opened, and the reader starts failed.
  explicit OrganisationReader(ByteSource* source);

  // Reads from `file` and closes it when the reader is destroyed; a null file
  // could not be opened, and the reader starts failed.
  explicit OrganisationReader(std::unique_ptr<ByteSource> file);

  OrganisationReader(const OrganisationReader&) = delete;
  OrganisationReader& operator=(const OrganisationReader&) = delete;

  bool is_failed() const { return failed_; }

  // Reads one name line of up to 49 bytes, without its line end. A longer
  // line delivers its first 49 bytes and fails the reader, leaving the rest
  // of the line unread. On a reader that is not good (failed or at the end
  // of the data) it delivers an empty name and fails. The rest of a count
  // line is read the same way. A line that stands whole in the block read,
  // as almost every line does, is delivered where it stands, found with one
  // search and copied nowhere.
  Name read_name() {
    if (is_good()) [[likely]] {
      std::size_t stored = 0;
      std::size_t visible = 0;
      if (const unsigned char* at = text_.take_line_in_place(kMaxNameBytes, stored, visible)) {
        ++last_.line;
        last_.column = 0;
        last_.stop = ReadStop::kLineEnd;
        last_.stored = stored;
        return {reinterpret_cast<const char*>(at), visible};
      }
    }
    return read_name_on();
  }

  // Reads up to `most` name lines, as read_name would, for as long as each
  // stands whole in the block read and holds no NUL, calling `each(name)`
  // for each until it returns false, which sets `stopped`. The record of
  // the reads (last_read) is made once, after the last of them; `each` must
  // not ask for it, nor read through this reader. Returns how many names
  // were read: fewer than `most` where the next line is for read_name.
  template <typename Each>
  [[gnu::always_inline]] Count read_names_in_place(Count most, Each&& each, bool& stopped) {
    if (!is_good() || most <= 0) return 0;
    std::size_t last_size = 0;
    const std::size_t taken = text_.take_lines_in_place(
        kMaxNameBytes, static_cast<std::size_t>(most),
        [&](const unsigned char* text, std::size_t size) {
          last_size = size;
          const bool go_on = each(Name{reinterpret_cast<const char*>(text), size});
          stopped = !go_on;
          return go_on;
        });
    if (taken > 0) {
      last_.line += static_cast<std::int64_t>(taken);
      last_.column = 0;
      last_.stop = ReadStop::kLineEnd;
      last_.stored = last_size;
    }
    return static_cast<Count>(taken);
  }

  // Reads a count: optional whitespace (0x09-0x0D, 0x20, across lines), an
  // optional sign and decimal digits, stopping before the first other byte.
  // Fails, leaving `count` as it was, on a reader that is not good, when no
  // digit was read, when the value is outside the range of Count, and when
  // reading the digits ended in a read error.
  void read_count(Count& count);

  const LastRead& last_read() const { return last_; }

  // The text the reads left unread, for a check that reads on to the end of
  // the file once the walk is over. Nothing is read through the reader after
  // that.
  TextReader& text_after_walk() { return text_; }

 private:
  bool is_good() const { return !failed_ && !end_of_data_; }
  // The rest of read_name: a line across two blocks, a line too long, the
  // end of the data, a reader that is not good. The name goes to name_.
  [[gnu::noinline]] Name read_name_on();
  void consume_byte(int c) {
    text_.advance();
    if (c == '\n') {
      ++last_.line;
      last_.column = 0;
    } else {
      ++last_.column;
    }
  }

  std::unique_ptr<ByteSource> owned_file_;
  std::unique_ptr<unsigned char[]> block_;
  bool failed_;
  bool end_of_data_ = false;
  LastRead last_;
  TextReader text_;
  std::array<char, kNameReadableBytes> name_;  // a name that read_name_on copied
};

}  // namespace orglist

#endif  // ORGLIST_ORGANISATION_ORGANISATION_READER_H_
