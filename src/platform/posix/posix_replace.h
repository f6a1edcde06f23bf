// The steps of replacing the organisation file's content on POSIX systems
// (io/replace_steps.h), for --fix: a new file in its folder, unnamed until
// complete where the system allows, with the file's permissions, owner,
// access list and extended attributes; the old content kept under a second
// name for the file (or a copy); a rename over it.
#ifndef ORGLIST_PLATFORM_POSIX_POSIX_REPLACE_H_
#define ORGLIST_PLATFORM_POSIX_POSIX_REPLACE_H_

#include <memory>

#include "io/byte_stream.h"
#include "io/replace_steps.h"

namespace orglist {

// The steps for the regular file `name`, open as `fd` and read as `file`
// (which they keep, and whose stamp was `expected`). `fd` stays open.
std::unique_ptr<ReplaceSteps> posix_replace_steps(const char* name, int fd,
                                                  std::unique_ptr<ByteSource> file,
                                                  const FileStamp& expected);

// Writes `content` as the new file `name`, as Platform::create_file says.
ReplaceResult posix_create_file(const char* name, ByteSource& content);

}  // namespace orglist

#endif  // ORGLIST_PLATFORM_POSIX_POSIX_REPLACE_H_
