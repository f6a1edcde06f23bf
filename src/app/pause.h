// The closing pause: the prompt is out, and the run waits for one line of
// standard input. It reads that line in text mode (text_mode.h) as the
// organisation file is read (text_reader.h), but one byte at a time, so that
// nothing beyond the line is taken from a stream that others read next.
#ifndef ORGLIST_APP_PAUSE_H_
#define ORGLIST_APP_PAUSE_H_

#include <cstddef>

#include "io/byte_stream.h"
#include "output/text_output.h"

namespace orglist {

// The line the pause read, as far as it kept it, without its line end.
struct EnteredLine {
  static constexpr std::size_t kMaxBytes = 49;
  unsigned char bytes[kMaxBytes] = {};
  std::size_t size = 0;
};

// Flushes `out`, then reads one line of `input` as text, up to and including
// its first LF, keeping at most 49 bytes. A 50th byte other than LF, and the
// rest of its line, are left unread: a byte looked at beyond what is kept is
// given back where the input can take it back. A 0x1A ends the line there.
// On an interactive input the whole line is read instead, whatever bytes it
// holds (0x1A included), and what is not kept is dropped, so that nothing
// typed reaches whoever reads the terminal next. Ends at once at the end of
// the input or when it cannot be read. What was kept goes to `entered`,
// where one is given.
void wait_for_enter(TextOutput& out, ByteSource& input, EnteredLine* entered = nullptr);

// Whether `line` is the letter `upper` (one of A to Z) alone, in either case,
// or either typed full-width, as a Chinese input method types it: in UTF-8,
// or in Big5 where the terminal or console is Big5. The one rule of every
// letter that the pause offers.
bool is_letter_alone(const EnteredLine& line, char upper);

}  // namespace orglist

#endif  // ORGLIST_APP_PAUSE_H_
