// A run of --format: open the organisation file, write it in the format
// asked for to standard output, and say how it went. No prompt, no pause.
#ifndef ORGLIST_APP_FORMAT_RUN_H_
#define ORGLIST_APP_FORMAT_RUN_H_

#include "format/formats.h"
#include "organisation/organisation_file.h"
#include "platform/platform.h"

namespace orglist {

// Opens `source` on `platform` and writes it as `format` (not kNone) to
// standard output, which must have been started to pass its text as it is
// (OutputEncoding::kBig5). Returns the exit status: kExitOk; kExitCannotOpen,
// with one line on standard error that says why; kExitWriteFailed; or, for a
// chart of more names than it can hold, kExitTooLarge, with one line on
// standard error and nothing on standard output.
int run_format(Platform& platform, const OrganisationSource& source, Format format);

}  // namespace orglist

#endif  // ORGLIST_APP_FORMAT_RUN_H_
