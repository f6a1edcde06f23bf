// The check of an organisation file: one visitor of the same walk as the
// listing (walk.h), so it reports on exactly the lines the listing writes,
// then a reader of the rest of the file. It reports what the listing would
// not show as the file means it (errors) or shows but was probably not meant
// (warnings), one line each, in the form "FILE:LINE: error: TEXT", in line
// order, then a summary line. The texts are in check_messages.h.
#ifndef ORGLIST_CHECK_H_
#define ORGLIST_CHECK_H_

#include "check_findings.h"
#include "input_encoding.h"
#include "messages.h"
#include "organisation_reader.h"
#include "platform.h"
#include "text_output.h"

namespace orglist {

// Checks what `reader` reads, naming it `file_name` in the report written to
// `out`. Reads the file to its end.
// `converter`, where the file is read in another encoding, tells what it
// could not convert.
CheckSummary check_organisation(OrganisationReader& reader, const char* file_name, TextOutput& out,
                                const Messages& messages = Messages(Language::kEnglish),
                                const ConvertingSource* converter = nullptr);

// The exit status of a check that found `summary`: kExitWriteFailed when
// the report could not be written, else kExitErrorsFound for any error.
int check_exit_status(const CheckSummary& summary, bool output_failed);

// Opens `file_name` on `platform`, checks it and returns the exit status:
// kExitOk, kExitCannotOpen (with one line that says why), kExitWriteFailed or
// kExitErrorsFound, the first of these that applies from the second on. A
// device (a terminal, /dev/zero), whose data may never end, is refused as a
// file that is not a regular one, and nothing is read from it.
int run_check(Platform& platform, const OrganisationSource& source);

}  // namespace orglist

#endif  // ORGLIST_CHECK_H_
