// Replacing the organisation file's content on POSIX systems, for --fix: a
// new file beside it, flushed, then renamed over it, the old content kept
// under a name of its own.
#ifndef ORGLIST_PLATFORM_POSIX_POSIX_REPLACE_H_
#define ORGLIST_PLATFORM_POSIX_POSIX_REPLACE_H_

#include "io/byte_stream.h"
#include "io/replace_result.h"

namespace orglist {

// Replaces the content of the regular file `name`, open as `fd` (read as
// `file`, whose stamp was `expected`), with what `content` reads to its end,
// as Platform::replace_content says. `fd` stays open.
ReplaceResult replace_file_content(const char* name, int fd, const ByteSource& file,
                                   const FileStamp& expected, ByteSource& content);

}  // namespace orglist

#endif  // ORGLIST_PLATFORM_POSIX_POSIX_REPLACE_H_
