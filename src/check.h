// The check of an organisation file: reads it through the same reader and
// walk as the listing, so the two can never disagree, and reports what the
// listing would not show as the file means it (errors) or shows but was
// probably not meant (warnings), one line each, in the form
// "FILE:LINE: error: TEXT", then a summary line.
#ifndef ORGLIST_CHECK_H_
#define ORGLIST_CHECK_H_

#include "organisation_reader.h"
#include "platform.h"
#include "text_output.h"

namespace orglist {

struct CheckSummary {
  int errors = 0;
  int warnings = 0;
};

// Checks what `reader` reads, naming it `file_name` in the report written to
// `out`. Reads the file to its end.
CheckSummary check_organisation(OrganisationReader& reader, const char* file_name, TextOutput& out);

// Opens `file_name` on `platform`, checks it and returns the exit status:
// kExitOk, kExitCannotOpen (with one line that says why), kExitWriteFailed or
// kExitErrorsFound, the first of these that applies from the second on.
int run_check(Platform& platform, const OrganisationSource& source);

}  // namespace orglist

#endif  // ORGLIST_CHECK_H_
