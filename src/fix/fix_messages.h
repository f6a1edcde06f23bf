// What --fix says, in the user's language: each change it made to the file,
// where the file as it was is kept, and why it left a file as it was. Each
// line starts with the file's name, as the check's do.
#ifndef ORGLIST_FIX_FIX_MESSAGES_H_
#define ORGLIST_FIX_FIX_MESSAGES_H_

#include <string_view>

#include "check/line_fixes.h"
#include "fix/fixed_source.h"
#include "io/open_result.h"
#include "io/replace_result.h"
#include "output/messages.h"
#include "output/shell_word.h"
#include "output/text_output.h"

namespace orglist {

// One line for each of `fixes` that `made` made: "FILE: line 4: 3 -> 4", or
// "FILE: line 9: the blank line was removed". Lines are those of the file as
// it was.
void write_changes(TextOutput& out, const Messages& messages, std::string_view file_name,
                   const LineFixes& fixes, const FixedSource& made);

// "FILE: fixed with N changes; the file as it was is kept as BACKUP".
void write_fixed(TextOutput& out, const Messages& messages, std::string_view file_name,
                 std::size_t changes, std::string_view backup);

// What replacing the file, as `replaced` tells, did besides: an owner that
// could not be kept (and the set-ID bits cleared with it), other names of
// the file that keep its old content. Nothing where there is nothing.
void write_replace_notes(TextOutput& out, const Messages& messages, std::string_view file_name,
                         const ReplaceResult& replaced);

// Why --fix left a file as it was, though it could read it.
enum class NotFixed {
  kNothingToFix,        // the check found no error
  kNoChangeFound,       // errors that no count or blank line to change explains
  kLinesDiffer,         // the file's lines were not those the check found
  kChangedSinceListed,  // written to while the listing waited at the pause
};

// "FILE: ..." and why.
void write_not_fixed(TextOutput& out, const Messages& messages, std::string_view file_name,
                     NotFixed why);

// "FILE: error: cannot fix it: REASON; the file was left as it was".
void write_cannot_replace(TextOutput& out, const Messages& messages, std::string_view file_name,
                          const ReplaceResult& failed);

// "FILE: error: cannot write it: REASON; nothing was changed", for a file
// that is written whole (a new one, or one replaced).
void write_cannot_write(TextOutput& out, const Messages& messages, std::string_view file_name,
                        const ReplaceResult& failed);

// "FILE: error: cannot open it: REASON", as the check says it, but for a
// file that --fix is to change.
void write_cannot_open_to_fix(TextOutput& out, const Messages& messages, std::string_view file_name,
                              OpenFailure why, const char* system_text, ShellStyle style);

}  // namespace orglist

#endif  // ORGLIST_FIX_FIX_MESSAGES_H_
