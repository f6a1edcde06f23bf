// The organisation file and the reader that takes names and counts from it.
//
// The file is line-oriented text read in text mode (see text_reader.h): a
// school name line, a college count line, then for each college its name
// line, its department count line and one name line per department.
// The reader never reports an error itself. Once a read cannot deliver what
// was asked, the reader is failed for good: every later name is empty and
// every later count is left as it was.
#ifndef ORGLIST_ORGANISATION_READER_H_
#define ORGLIST_ORGANISATION_READER_H_

#include <array>
#include <cstdint>
#include <memory>

#include "byte_stream.h"
#include "text_reader.h"

namespace orglist {

// The longest name a line may hold, in bytes; the buffer adds a NUL.
inline constexpr std::size_t kMaxNameBytes = 49;

// One name of at most 49 bytes followed by a NUL. A name is a byte string and
// is never decoded; a NUL inside the line ends it for every reader.
using NameBuffer = std::array<char, kMaxNameBytes + 1>;

using Count = std::int32_t;

// Why the last read stopped where it did.
enum class ReadStop {
  kLineEnd,     // at the end of its line, which was consumed (or, for a count, at a non-digit)
  kEndOfData,   // the data ended
  kTooLong,     // the line held more than 49 bytes; the rest stays unread
  kNoNumber,    // a count line without a digit
  kOutOfRange,  // a count outside the range of Count
  kReadError,   // the data ended in a read error among the digits of a count
  kNotGood,     // the reader had already failed or met the end, and read nothing
};

class OrganisationReader {
 public:
  // Reads from `source`, which stays owned by the caller; a null source is a
  // file that could not be opened, and the reader starts failed.
  explicit OrganisationReader(ByteSource* source);

  // Reads from `file` and closes it when the reader is destroyed; a null file
  // could not be opened, and the reader starts failed.
  explicit OrganisationReader(std::unique_ptr<ByteSource> file);

  ~OrganisationReader();

  OrganisationReader(const OrganisationReader&) = delete;
  OrganisationReader& operator=(const OrganisationReader&) = delete;

  bool is_failed() const { return failed_; }
  bool is_end_of_data() const { return end_of_data_; }

  // Reads one name line of up to 49 bytes, without its line end, into `name`.
  // A longer line delivers its first 49 bytes and fails the reader, leaving
  // the rest of the line unread. On a reader that is not good (failed or at
  // the end of the data) it delivers an empty name and fails.
  void read_name(NameBuffer& name);

  // Reads a count: optional whitespace (0x09-0x0D, 0x20, across lines), an
  // optional sign and decimal digits, stopping before the first other byte.
  // Fails, leaving `count` as it was, on a reader that is not good, when no
  // digit was read, when the value is outside the range of Count, and when
  // reading the digits ended in a read error.
  void read_count(Count& count);

  // Reads and drops the rest of a count line, under the rules of read_name.
  void skip_rest_of_line();

  // For a check of the file, never for the listing:
  // The line, counted from 1, that the next byte read belongs to.
  long line_number() const { return line_; }
  // Why the last read_name, read_count or skip_rest_of_line stopped.
  ReadStop last_stop() const { return last_stop_; }
  // How many bytes the last read_name stored, NUL bytes included.
  std::size_t last_name_size() const { return last_name_size_; }
  // Consumes the rest of the current line and its line end whatever the
  // reader's state, copies up to `capacity` of its bytes to `out`, and
  // returns how many bytes the rest held. Returns -1 at the end of the data.
  long read_rest_for_report(unsigned char* out, std::size_t capacity);
  bool ended_at_eof_byte() const { return text_.ended_at_eof_byte(); }
  bool has_bytes_after_eof_byte() { return text_.has_bytes_after_eof_byte(); }

 private:
  bool is_good() const { return !failed_ && !end_of_data_; }
  void consume_byte(int c) {
    text_.advance();
    if (c == '\n') ++line_;
  }

  // Big enough that a read costs little beside the line that is written for
  // it. The block is static, as there is one reader at a time, so that a
  // small stack cannot overflow.
  static constexpr std::size_t kBlockBytes = 64 * 1024;
  static unsigned char block_[kBlockBytes];
  static bool block_in_use_;

  std::unique_ptr<ByteSource> owned_file_;
  bool failed_;
  bool end_of_data_ = false;
  ReadStop last_stop_ = ReadStop::kLineEnd;
  std::size_t last_name_size_ = 0;
  long line_ = 1;
  TextReader text_;
};

}  // namespace orglist

#endif  // ORGLIST_ORGANISATION_READER_H_
