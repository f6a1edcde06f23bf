// Replacing the organisation file's content on Windows, for --fix: a new
// file beside it, flushed, then put in its place with ReplaceFileW, which
// keeps the file's attributes and security and the old content under a name
// of its own.
#ifndef ORGLIST_PLATFORM_WINDOWS_WINDOWS_REPLACE_H_
#define ORGLIST_PLATFORM_WINDOWS_WINDOWS_REPLACE_H_

#include <memory>

#include "io/byte_stream.h"
#include "io/replace_result.h"
#include "platform/windows/windows_io.h"

namespace orglist {

// Replaces the content of the file `name` (UTF-8), open as `file` through
// `handle`, whose stamp was `expected`, with what `content` reads to its
// end, as Platform::replace_content says. `file` is closed before the file
// is replaced: while it is open, it cannot be renamed.
ReplaceResult replace_file_content(const char* name, HANDLE handle,
                                   std::unique_ptr<ByteSource> file, const FileStamp& expected,
                                   ByteSource& content);

}  // namespace orglist

#endif  // ORGLIST_PLATFORM_WINDOWS_WINDOWS_REPLACE_H_
