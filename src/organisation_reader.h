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

#include "platform.h"
#include "text_reader.h"

namespace orglist {

inline constexpr char kOrganisationFileName[] = "zirk1.txt";

// The longest name a line may hold, in bytes; the buffer adds a NUL.
inline constexpr std::size_t kMaxNameBytes = 49;

// One name of at most 49 bytes followed by a NUL. A name is a byte string and
// is never decoded; a NUL inside the line ends it for every reader.
using NameBuffer = std::array<char, kMaxNameBytes + 1>;

using Count = std::int32_t;

class OrganisationReader {
 public:
  // Reads from `source`, which stays owned by the caller; a null source is a
  // file that could not be opened, and the reader starts failed. If `owner`
  // is given, the source came from it and is closed through it when the
  // reader is destroyed.
  explicit OrganisationReader(ByteSource* source, Platform* owner = nullptr);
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

 private:
  bool is_good() const { return !failed_ && !end_of_data_; }

  // Big enough that a read costs little beside the line that is written for
  // it; small enough to sit on the stack.
  static constexpr std::size_t kBufferBytes = 64 * 1024;

  ByteSource* source_;
  Platform* owner_;
  bool failed_;
  bool end_of_data_ = false;
  TextReader text_;
  unsigned char buffer_[kBufferBytes];
};

// Opens the organisation file through `platform`; the reader closes it when
// it is destroyed. When the file cannot be opened the reader starts failed.
OrganisationReader open_organisation_file(Platform& platform);

}  // namespace orglist

#endif  // ORGLIST_ORGANISATION_READER_H_
