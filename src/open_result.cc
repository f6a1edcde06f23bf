/*
 * Makes the result of a failed open and turns a result into words for the user. The kind of
 * failure picks a fixed sentence, and the system's own text serves only for kOther.
 */
#include "open_result.h"

#include <cstring>

#include "messages.h"

namespace orglist {

OpenResult OpenResult::failed(OpenFailure why, const char* system_text) {
  OpenResult result;
  // A failure given as kNone becomes kOther, as reason() would otherwise call it opened.
  result.failure_ = why == OpenFailure::kNone ? OpenFailure::kOther : why;
  std::strncpy(result.system_text_, system_text, sizeof result.system_text_ - 1);
  return result;
}

const char* OpenResult::reason() const {
  switch (failure_) {
    case OpenFailure::kNone:
      return "opened";
    case OpenFailure::kMissing:
      return N_("no such file");
    case OpenFailure::kNotRegularFile:
      return N_("a directory or not a regular file");
    case OpenFailure::kReadOnly:
      return N_("the file is read-only; it must be writable, though it is never changed");
    case OpenFailure::kPermissionDenied:
      return N_("permission denied: it must be readable and writable by this user");
    case OpenFailure::kReadOnlyFilesystem:
      return N_("the file is on a read-only file system");
    case OpenFailure::kHeldWithoutSharing:
      return N_("another program has it open and does not share it");
    case OpenFailure::kIsStandardOutput:
      return N_("standard output is this very file");
    case OpenFailure::kOther:
      break;
  }
  // The system's text is returned as a pointer into this object, so it must not be used after the
  // result is gone. Without such text a general sentence stands in.
  return system_text_[0] != '\0' ? system_text_ : N_("it cannot be opened");
}

}  // namespace orglist
