// Reads the text that the walk left, line by line to the end of the data,
// for the check: how long each line is (64-bit: a line may hold gigabytes),
// whether it is blank, and a sample of its first bytes. Memory stays the
// same whatever the length of the lines.
#ifndef ORGLIST_CHECK_LINE_SCANNER_H_
#define ORGLIST_CHECK_LINE_SCANNER_H_

#include <cstddef>
#include <cstdint>

#include "organisation/count_syntax.h"
#include "organisation/organisation_reader.h"
#include "organisation/text_reader.h"

namespace orglist {

class LineScanner {
 public:
  struct Line {
    std::int64_t number = 0;  // counted from 1
    std::int64_t length = 0;  // the bytes read of it, without its line end
    std::size_t sampled = 0;  // how many of them are in the sample
    bool blank = true;        // all of them spaces or 0x09-0x0D
  };

  // Goes on from `where` the last read left the walk's reader.
  LineScanner(TextReader& text, const LastRead& where)
      : text_(text),
        line_(where.line),
        lines_in_file_(where.column > 0 ? where.line : where.line - 1) {}

  // Reads the rest of the current line and its line end, keeping its first
  // `capacity` bytes in `sample`. False, reading nothing, at the end of the
  // data.
  bool next(unsigned char* sample, std::size_t capacity, Line& line);

  // The line, counted from 1, that the next byte would belong to: once the
  // data has ended, the line it ended on.
  std::int64_t line() const { return line_; }

  // How many lines the data holds up to where it was read, a last line
  // without a line end included.
  std::int64_t lines_in_file() const { return lines_in_file_; }

 private:
  TextReader& text_;
  std::int64_t line_;
  std::int64_t lines_in_file_;
};

}  // namespace orglist

#endif  // ORGLIST_CHECK_LINE_SCANNER_H_
