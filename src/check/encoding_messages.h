// The texts of what the check finds of a file's encoding (check_encoding.h),
// beside those of the other findings (check_messages.h): a line that is not
// Big5, a character that could not be converted, quoted as itself where the
// output can show it, a stray mark.
#ifndef ORGLIST_CHECK_ENCODING_MESSAGES_H_
#define ORGLIST_CHECK_ENCODING_MESSAGES_H_

#include "check/check_findings.h"
#include "output/messages.h"
#include "output/text_output.h"

namespace orglist {

// Writes the text of `finding`, in the user's language, when it is a finding
// of the encoding; returns whether it was.
bool write_encoding_text(TextOutput& out, const Messages& m, const Finding& f);

}  // namespace orglist

#endif  // ORGLIST_CHECK_ENCODING_MESSAGES_H_
