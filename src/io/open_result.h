// What opening the organisation file got: the open file, or why there is none.
#ifndef ORGLIST_IO_OPEN_RESULT_H_
#define ORGLIST_IO_OPEN_RESULT_H_

#include <memory>
#include <utility>

#include "io/byte_stream.h"

namespace orglist {

enum class OpenFailure {
  kNone,
  kMissing,             // no such file, or a link that leads nowhere
  kLinkLoop,            // symbolic links that lead round to themselves
  kNotRegularFile,      // a directory, or something that cannot be read as a file
  kReadOnly,            // marked read-only: no write permission bit, or the read-only attribute
  kPermissionDenied,    // this user may not open it for reading and writing
  kReadOnlyFilesystem,  // it sits on a medium mounted read-only
  kHeldWithoutSharing,  // another program holds it and shares neither reading nor writing
  kIsStandardOutput,    // standard output is this very file
  kInputClosed,         // the file is standard input, and the program was started without one
  kOther,               // the system's own words say why
};

class OpenResult {
 public:
  // The open file, which is closed when the owner of it lets it go.
  static OpenResult opened(std::unique_ptr<ByteSource> file) {
    OpenResult result;
    result.file_ = std::move(file);
    return result;
  }

  // A failed open (`why` is not kNone); `system_text`, for kOther, is the
  // system's description in UTF-8, kept up to 127 bytes.
  static OpenResult failed(OpenFailure why, const char* system_text = "");

  bool ok() const { return failure_ == OpenFailure::kNone; }
  OpenFailure failure() const { return failure_; }

  // The system's description of a failure of kind kOther, or "".
  const char* system_text() const { return system_text_; }

  // Hands over the open file (null after a failed open).
  std::unique_ptr<ByteSource> take_file() { return std::move(file_); }

 private:
  OpenResult() = default;

  std::unique_ptr<ByteSource> file_;
  OpenFailure failure_ = OpenFailure::kNone;
  char system_text_[128] = {};
};

}  // namespace orglist

#endif  // ORGLIST_IO_OPEN_RESULT_H_
