// The steps of replacing the organisation file's content on Windows
// (io/replace_steps.h), for --fix: a new file in its folder under a short
// name of its own, flushed, then put in its place with ReplaceFileW, which
// gives it the file's attributes and security and moves the old content to
// the backup's name, made beforehand where it was free.
#ifndef ORGLIST_PLATFORM_WINDOWS_WINDOWS_REPLACE_H_
#define ORGLIST_PLATFORM_WINDOWS_WINDOWS_REPLACE_H_

#include <memory>

#include "io/byte_stream.h"
#include "io/replace_steps.h"
#include "platform/windows/windows_io.h"

namespace orglist {

// The steps for the file `name` (UTF-8), open as `file` through `handle`,
// whose stamp was `expected`; they keep `file`, and close it before the
// file is replaced: while it is open, it cannot be renamed.
std::unique_ptr<ReplaceSteps> windows_replace_steps(const char* name, HANDLE handle,
                                                    std::unique_ptr<ByteSource> file,
                                                    const FileStamp& expected);

// Writes `content` as the new file `name` (UTF-8), as Platform::create_file
// says.
ReplaceResult windows_create_file(const char* name, ByteSource& content);

}  // namespace orglist

#endif  // ORGLIST_PLATFORM_WINDOWS_WINDOWS_REPLACE_H_
