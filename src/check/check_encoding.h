// How the bytes of a line stand as Big5 (code page 950) text, for the check:
// the first thing wrong with them, if anything is.
#ifndef ORGLIST_CHECK_CHECK_ENCODING_H_
#define ORGLIST_CHECK_CHECK_ENCODING_H_

#include <cstddef>

namespace orglist {

struct EncodingIssue {
  enum Kind {
    kNone,
    kByteOrderMark,  // a UTF-8 byte order mark at the start of the file
    kUtf8,           // UTF-8 text with a character beyond ASCII, not Big5
    kNotBig5,        // a byte that is not Big5, at `at`
    kUnmappedPair,   // a pair of Big5 shape that code page 950 leaves unmapped, at `at`
  };
  Kind kind = kNone;
  std::size_t at = 0;
};

// The first issue with the `size` bytes at `bytes`, whole characters of a
// line; `at_file_start` when they begin the file. A line that is not Big5 is
// only said to be UTF-8 when all of it reads as UTF-8; a line cut short may
// end inside its last UTF-8 character.
EncodingIssue find_encoding_issue(const unsigned char* bytes, std::size_t size, bool at_file_start);

// How many of the `size` bytes at `bytes` hold whole characters when the
// line goes on past them (`cut`): a last lead byte may miss its second byte.
std::size_t whole_characters(const unsigned char* bytes, std::size_t size, bool cut);

// A full-width digit or space, as a Chinese input method types them.
bool is_full_width_digit_or_space(const unsigned char* bytes, std::size_t size);

}  // namespace orglist

#endif  // ORGLIST_CHECK_CHECK_ENCODING_H_
