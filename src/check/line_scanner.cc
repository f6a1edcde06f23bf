/*
 * Consumes one line per call in pieces: bytes go to the caller's sample until it is full, then
 * over and over into a scratch buffer that only feeds the length and the blank test.
 */
#include "check/line_scanner.h"

namespace orglist {

bool LineScanner::next(unsigned char* sample, std::size_t capacity, Line& line) {
  if (text_.peek() == TextReader::kEnd) return false;
  line = Line{};
  line.number = line_;
  lines_in_file_ = line_;
  unsigned char beyond[4096];  // where the bytes past the sample go
  for (;;) {
    const bool into_sample = line.sampled < capacity;
    unsigned char* out = into_sample ? sample + line.sampled : beyond;
    std::size_t taken = 0;
    const TextReader::LineStop stop =
        text_.read_line(out, into_sample ? capacity - line.sampled : sizeof beyond, taken);
    if (into_sample) line.sampled += taken;
    line.length += static_cast<std::int64_t>(taken);
    line.blank = line.blank && is_blank(out, taken);
    // Only a line end moves the number on, so a last line without one keeps its own.
    if (stop == TextReader::LineStop::kLineEnd) ++line_;
    if (stop != TextReader::LineStop::kFull) return true;
  }
}

}  // namespace orglist
