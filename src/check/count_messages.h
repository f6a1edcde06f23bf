// The texts of the findings about the counts and the lines they call for:
// counts that cannot be read, names owed, lines left over, and the counts
// and blank lines that the count diagnosis finds off. The rest of the
// check's texts are in check_messages.h.
#ifndef ORGLIST_CHECK_COUNT_MESSAGES_H_
#define ORGLIST_CHECK_COUNT_MESSAGES_H_

#include "check/check_findings.h"
#include "output/messages.h"
#include "output/text_output.h"

namespace orglist {

// Writes the text of `finding`, without its line end, where it is one of
// these; false, writing nothing, where it is not.
bool write_count_text(TextOutput& out, const Messages& messages, const Finding& finding);

}  // namespace orglist

#endif  // ORGLIST_CHECK_COUNT_MESSAGES_H_
