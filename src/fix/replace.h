// The replace of a file's content, in the steps a system gives
// (io/replace_steps.h): the one procedure for every system.
//
// Nothing is made before the system says the replace is allowed. The new
// content goes to a new file, which reaches the disk before anything else
// happens. The file is then looked at: written to since it was read, it is
// left alone. The file as it is gets a second name, the first free of
// NAME.orig, NAME.orig.1, ..., cut to fit the folder, which is never one
// that was there. The file is looked at once more, and only then does the
// new file take its name, in one step. Where any step fails, what was made
// goes, and the file stays as it was.
#ifndef ORGLIST_FIX_REPLACE_H_
#define ORGLIST_FIX_REPLACE_H_

#include <string>
#include <string_view>

#include "io/byte_stream.h"
#include "io/replace_result.h"
#include "io/replace_steps.h"

namespace orglist {

// Backups beyond this many are not looked for.
inline constexpr int kMaxBackups = 1000;

// Replaces the file that `steps` (null where the platform cannot replace
// the file) stand for with what `content` reads to its end.
ReplaceResult replace_content(ReplaceSteps* steps, ByteSource& content);

// `path` with `suffix` (ASCII) after it; where the last part of that would
// be longer than `limit` allows, the file's own name (after the last of the
// limit's separators) is cut, at a whole UTF-8 character, to make room.
std::string backup_name(std::string_view path, std::string_view suffix, NameLimit limit);

}  // namespace orglist

#endif  // ORGLIST_FIX_REPLACE_H_
