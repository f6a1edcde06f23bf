/*
 * Builds the result of a failed open, cutting the system's text to its fixed field.
 */
#include "io/open_result.h"

#include <cstring>

namespace orglist {

OpenResult OpenResult::failed(OpenFailure why, const char* system_text) {
  OpenResult result;
  result.failure_ = why;
  std::strncpy(result.system_text_, system_text, sizeof result.system_text_ - 1);
  return result;
}

}  // namespace orglist
