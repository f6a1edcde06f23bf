// Reading and writing a descriptor to the end of what was asked, on POSIX
// systems: interrupted calls are made again, and a stream handed over with
// O_NONBLOCK set is waited on, not given up; and whether two descriptions
// are of one file.
#ifndef ORGLIST_PLATFORM_POSIX_POSIX_IO_H_
#define ORGLIST_PLATFORM_POSIX_POSIX_IO_H_

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>

namespace orglist {

// Whether two stats are of one file: the same device and inode.
inline bool same_object(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Reads at most `capacity` bytes into `buffer`: how many were read, 0 at the
// end of the data, -1 when the read failed.
std::ptrdiff_t read_fd(int fd, unsigned char* buffer, std::size_t capacity);

// Writes the rest of `size` bytes after a write that gave `result`. Kept out
// of line, so that a write that wrote everything, as almost every write
// does, costs its caller nothing more than the call.
[[gnu::noinline]] bool write_fd_rest(int fd, const char* data, std::size_t size, ssize_t result);

// Writes all `size` bytes; false when not all of them could be written. A
// listing line goes out in the one call made here.
inline bool write_fd(int fd, const char* data, std::size_t size) {
  const ssize_t n = ::write(fd, data, size);
  return n == static_cast<ssize_t>(size) || write_fd_rest(fd, data, size, n);
}

// Waits until `fd` is ready for `events` (poll's); false if it cannot be
// waited on.
bool wait_until_ready(int fd, short events);

// Whether `error` says a non-blocking call found the stream not ready.
bool would_block(int error);

}  // namespace orglist

#endif  // ORGLIST_PLATFORM_POSIX_POSIX_IO_H_
