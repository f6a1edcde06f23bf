// The run from start to end: open the organisation file, write the listing or
// the failure message, write the prompt, wait for Enter, close the file.
#ifndef ORGLIST_RUN_SEQUENCE_H_
#define ORGLIST_RUN_SEQUENCE_H_

#include "platform.h"
#include "text_output.h"

namespace orglist {

// Exit statuses of a run.
inline constexpr int kExitOk = 0;
inline constexpr int kExitCannotOpen = 1;   // wins over kExitWriteFailed
inline constexpr int kExitWriteFailed = 2;  // some output was lost

// Runs the program once on `platform` and returns its exit status.
int run_organisation_listing(Platform& platform);

// The closing pause: flushes `out`, then reads one line of `input` as text,
// up to and including its first LF, keeping at most 49 bytes (a 50th byte
// other than LF is looked at but the rest of its line is left unread). Ends
// at once at the end of the input or when it cannot be read. Reads one byte
// at a time, so nothing beyond what the line needs is taken from `input`.
void wait_for_enter(TextOutput& out, ByteSource& input);

}  // namespace orglist

#endif  // ORGLIST_RUN_SEQUENCE_H_
