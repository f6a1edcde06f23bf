/*
 * Reads and writes run in loops that repeat a call a signal interrupted and sleep in poll, with no
 * time limit, while a non-blocking descriptor is not ready.
 */
#include "platform/posix/posix_io.h"

#include <errno.h>
#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

namespace orglist {

bool wait_until_ready(int fd, short events) {
  pollfd p{fd, events, 0};
  for (;;) {
    // An error or hang-up also counts as ready; the repeated read or write then meets it.
    if (::poll(&p, 1, -1) > 0) return true;
    if (errno != EINTR && errno != EAGAIN) return false;
  }
}

bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

std::ptrdiff_t read_fd(int fd, unsigned char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, capacity);
    if (n >= 0) return n;
    if (errno == EINTR || (would_block(errno) && wait_until_ready(fd, POLLIN))) continue;
    return -1;
  }
}

bool write_fd_rest(int fd, const char* data, std::size_t size, ssize_t result) {
  // The first pass judges the caller's own write, so errno must be untouched since. With size 100
  // and result 60, the next write offers the last 40.
  for (ssize_t n = result;; n = ::write(fd, data, size)) {
    if (n < 0) {
      if (errno == EINTR || (would_block(errno) && wait_until_ready(fd, POLLOUT))) continue;
      return false;
    }
    // A write that takes nothing of what is left would be asked again for
    // ever.
    if (n == 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
    if (size == 0) return true;
  }
}

}  // namespace orglist
