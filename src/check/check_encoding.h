// How the bytes of a line stand as Big5 (code page 950) text, for the check:
// the first thing wrong with them, if anything is; and what the check finds
// of the file's encoding, each cause once: a line that is not Big5, a
// character that the reading in another encoding could not convert, a `?`
// that an editor may have left where it lost a character.
#ifndef ORGLIST_CHECK_CHECK_ENCODING_H_
#define ORGLIST_CHECK_CHECK_ENCODING_H_

#include <cstddef>
#include <cstdint>

#include "check/check_findings.h"
#include "encoding/big5_character.h"
#include "encoding/input_encoding.h"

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

// The findings of the encoding, as the walk reads the file's lines.
class EncodingFindings {
 public:
  // `converter`, where the file is read through one, tells what the file
  // turned out to be and what it could not convert.
  EncodingFindings(FindingList& findings, const ConvertingSource* converter)
      : findings_(findings), converter_(converter) {}

  // Judges the `size` bytes at `bytes`, whole characters of line `line` that
  // the listing reads, after `column_base` bytes of it. Text converted from
  // another encoding is Big5 by its making: only what could not be converted
  // is wrong there, and the converter tells that.
  void judge(std::int64_t line, const unsigned char* bytes, std::size_t size,
             std::int64_t column_base) {
    if (!converted()) judge_big5(line, bytes, size, column_base);
  }

  // Whether the `size` bytes at `bytes` are ASCII but `?`, and pairs under
  // first bytes whose every pair is a character: the common name, in which
  // neither judge() nor find_question_mark() can find anything but, on the
  // file's first line, a UTF-8 mark.
  static bool is_plain(const unsigned char* bytes, std::size_t size) {
    return is_plain_big5(bytes, size);
  }

  // Finds the first `?` of a name of `level` that the file itself holds, not
  // one that stands for a character the reading could not convert.
  void find_question_mark(Level level, std::int64_t line, const unsigned char* bytes,
                          std::size_t size);

 private:
  void judge_big5(std::int64_t line, const unsigned char* bytes, std::size_t size,
                  std::int64_t column_base);
  bool converted() const {
    return converter_ != nullptr && converter_->found() != FoundEncoding::kBig5;
  }

  FindingList& findings_;
  const ConvertingSource* converter_;
  bool utf8_found_ = false;  // the advice to read the file as UTF-8 is given once
};

// What the reading in another encoding left as "?" where the listing reads:
// `read`, the places before where the walk ended, and a stray mark.
void add_conversion_findings(FindingList& findings, const ConvertingSource& converter,
                             const UnconvertibleRead& read);

}  // namespace orglist

#endif  // ORGLIST_CHECK_CHECK_ENCODING_H_
