// Why the organisation file could not be opened, and what mends it, in the
// user's language: for the check's line about it and for the word after a
// listing.
#ifndef ORGLIST_OUTPUT_OPEN_FAILURE_TEXT_H_
#define ORGLIST_OUTPUT_OPEN_FAILURE_TEXT_H_

#include <string_view>

#include "io/open_result.h"
#include "output/messages.h"
#include "output/shell_word.h"
#include "output/text_output.h"

namespace orglist {

// Writes why `file_name` could not be opened (`why`, which is not kNone),
// and what to do about it. A read-only file is mended with a command where
// the user's shell (`style`) is a POSIX one, the file's name quoted for it,
// and in the file's Properties on Windows. `system_text` is the system's own
// words, for OpenFailure::kOther.
void write_open_failure(TextOutput& out, const Messages& messages, OpenFailure why,
                        const char* system_text, std::string_view file_name, ShellStyle style);

}  // namespace orglist

#endif  // ORGLIST_OUTPUT_OPEN_FAILURE_TEXT_H_
