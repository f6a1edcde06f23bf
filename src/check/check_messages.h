// Every text the check writes, in one place: one message per kind of
// finding, the summary line and the line for a file that cannot be checked,
// each in the user's language (messages.h). "FILE:LINE: error:" and
// "warning:" stay in English in every language, for the editors and scripts
// that jump to them or count them.
// Each writes straight into the output, which never cuts anything, so no
// message is cut whatever the length of the file name or of the numbers.
// File names are written as the system gave them; quoted data has its
// control characters spelled out.
#ifndef ORGLIST_CHECK_CHECK_MESSAGES_H_
#define ORGLIST_CHECK_CHECK_MESSAGES_H_

#include <cstdint>
#include <string_view>

#include "check/check.h"
#include "check/check_findings.h"
#include "encoding/input_encoding.h"
#include "io/open_result.h"
#include "output/messages.h"
#include "output/shell_word.h"
#include "output/text_output.h"

namespace orglist {

// "FILE:LINE: error: TEXT" or "FILE:LINE: warning: TEXT", and its line end.
void write_finding(TextOutput& out, const Messages& messages, std::string_view file_name,
                   const Finding& finding);

// "LINE: error: TEXT" or "LINE: warning: TEXT", and its line end: under a
// line that names the file.
void write_finding_at_line(TextOutput& out, const Messages& messages, const Finding& finding);

struct ReportTotals {
  CheckSummary found;
  std::int64_t not_shown = 0;  // findings past those written
  std::int64_t colleges = 0;   // names the listing would show
  std::int64_t departments = 0;
  FoundEncoding read_as = FoundEncoding::kBig5;  // what the file was found to be
};

// "FILE: no problems found: ..." or "FILE: N errors, N warnings...".
// "2 errors, 5 warnings", in the user's language.
void write_counts(TextOutput& out, const Messages& messages, const CheckSummary& found);

void write_summary(TextOutput& out, const Messages& messages, std::string_view file_name,
                   const ReportTotals& totals);

// The whole report of `result`: each finding shown, then the summary.
void write_check_report(TextOutput& out, const Messages& messages, std::string_view file_name,
                        const CheckResult& result);

// "FILE: error: cannot open it: REASON", and what mends it, as
// write_open_failure() (output/open_failure_text.h) says for the shell `style`;
// `system_text` is the system's own words, for OpenFailure::kOther.
void write_cannot_open(TextOutput& out, const Messages& messages, std::string_view file_name,
                       OpenFailure why, const char* system_text, ShellStyle style);

}  // namespace orglist

#endif  // ORGLIST_CHECK_CHECK_MESSAGES_H_
