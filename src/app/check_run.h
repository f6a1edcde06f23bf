// The check of the file the command line names: open it, check it, write
// the report, and say how it went.
#ifndef ORGLIST_APP_CHECK_RUN_H_
#define ORGLIST_APP_CHECK_RUN_H_

#include <string>

#include "check/check_findings.h"
#include "organisation/organisation_file.h"
#include "platform/platform.h"

namespace orglist {

// The exit status of a check that found `summary`: kExitWriteFailed when
// the report could not be written, else kExitErrorsFound for any error.
int check_exit_status(const CheckSummary& summary, bool output_failed);

// Opens `source` on `platform`, checks it and returns the exit status:
// kExitOk, kExitCannotOpen (with one line that says why), kExitWriteFailed or
// kExitErrorsFound, the first of these that applies from the second on. A
// device (a terminal, /dev/zero), whose data may never end, is refused as a
// file that is not a regular one, and nothing is read from it.
int run_check(Platform& platform, const OrganisationSource& source);

// The command that runs the check of `source`, read as it was asked to be
// read, as the user would type it to the platform's shell. Empty where the
// file's name holds a control character (a terminal shows it spelled out),
// or something the shell would expand (shell_reads_exactly): the command as
// shown would name another file.
std::string check_command(const Platform& platform, const OrganisationSource& source);

}  // namespace orglist

#endif  // ORGLIST_APP_CHECK_RUN_H_
