// What is wrong inside one line that the walk reads, whatever the rest of
// the file: its encoding (check_encoding.h), a NUL that cuts a name short,
// an empty name, blanks around a name.
#ifndef ORGLIST_CHECK_LINE_FINDINGS_H_
#define ORGLIST_CHECK_LINE_FINDINGS_H_

#include <cstddef>
#include <cstdint>

#include "check/check_encoding.h"
#include "check/check_findings.h"
#include "organisation/walk.h"

namespace orglist {

class LineFindings {
 public:
  // `converter`, where the file is read through one, tells what the file
  // turned out to be and what it could not convert.
  LineFindings(FindingList& findings, const ConvertingSource* converter)
      : findings_(findings), encoding_(findings, converter) {}

  // A name of `level` at `line`, `size` bytes at `bytes` up to a NUL, of the
  // `stored` bytes read.
  void find_in_name(Level level, std::int64_t line, const unsigned char* bytes, std::size_t size,
                    std::size_t stored);

  // The encoding of the `size` bytes at `bytes`, whole characters of line
  // `line`, after `column_base` bytes of it.
  void find_in_encoding(std::int64_t line, const unsigned char* bytes, std::size_t size,
                        std::int64_t column_base) {
    encoding_.judge(line, bytes, size, column_base);
  }

 private:
  void find_blanks_around(Level level, std::int64_t line, const unsigned char* text,
                          std::size_t size);

  FindingList& findings_;
  EncodingFindings encoding_;
};

}  // namespace orglist

#endif  // ORGLIST_CHECK_LINE_FINDINGS_H_
