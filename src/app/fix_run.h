// The fix of the organisation file: the changes the check is certain of
// (check/line_fixes.h) made in the file itself, which is replaced whole
// through the platform, the file as it was kept beside it. The one run that
// writes the organisation file: --fix, or F typed at the pause after a
// listing that offered it.
#ifndef ORGLIST_APP_FIX_RUN_H_
#define ORGLIST_APP_FIX_RUN_H_

#include <memory>

#include "check/check.h"
#include "encoding/encodings.h"
#include "io/byte_stream.h"
#include "organisation/organisation_file.h"
#include "output/text_output.h"
#include "platform/platform.h"

namespace orglist {

// What a fix of a file would come to.
enum class FixPlan {
  kFixable,        // the changes fit the file; `after` is the check of the fixed file
  kNothingToFix,   // the check found no error
  kNoChangeFound,  // errors, but no change the check is certain of
  kLinesDiffer,    // a change does not fit the file's bytes
  kUnreadable,     // the file could not be read again
};

// Weighs the fix of `file`, read from where it stands now (its start) in
// `encoding`, whose check from its start found `before`: reads it again
// with before.fixes made, and checks that into `after`, which starts empty.
FixPlan plan_fix(ByteSource& file, InputEncoding encoding, const CheckResult& before,
                 CheckResult& after);

// Fixes `file`, opened from `source` (a named regular file) and then stamped
// `expected`, and says so on `out`: each change made, where the file as it
// was is kept, and the check of the fixed file as --check reports it. A file
// without errors, or whose errors no change explains, is left as it was,
// with its report and a line that says why. Returns kExitOk when the file
// is then without errors, kExitErrorsFound when errors remain,
// kExitCannotOpen when the file could not be replaced (it is as it was) and
// kExitWriteFailed when `out` failed, the first of these that applies from
// the second on.
int fix_open_file(Platform& platform, const OrganisationSource& source,
                  std::unique_ptr<ByteSource> file, const FileStamp& expected, TextOutput& out);

// --fix: opens `source`, a named file, and fixes it as fix_open_file does,
// on standard output. A file that cannot be opened for it, or that is not a
// regular file, is left alone with one line that says why (kExitCannotOpen).
int run_fix(Platform& platform, const OrganisationSource& source);

}  // namespace orglist

#endif  // ORGLIST_APP_FIX_RUN_H_
