// The platform on POSIX systems.
//
// Open files here have no share modes: while the program holds the
// organisation file, others can still rename or delete it, and the program
// then goes on reading the data it opened. That cannot be prevented here and
// is left as it is.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform.h"

namespace orglist {
namespace {

std::ptrdiff_t read_retrying(int fd, unsigned char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, capacity);
    if (n >= 0) return n;
    if (errno != EINTR) return -1;
  }
}

class FdSource final : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) override {
    return read_retrying(fd_, buffer, capacity);
  }
  int fd() const { return fd_; }
  void set_fd(int fd) { fd_ = fd; }

 private:
  int fd_;
};

class FdSink final : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  bool write(const char* data, std::size_t size) override {
    while (size > 0) {
      const ssize_t n = ::write(fd_, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
};

// A closed standard stream gets /dev/null opened the wrong way round on it,
// so the stream stays unusable (writes and reads fail as they would have)
// while the descriptor cannot be taken by the organisation file, which is
// open for writing and must never receive output.
void occupy_closed_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (opened != fd && opened >= 0) {
      // A lower descriptor was free after all; give this one up again.
      ::close(opened);
    }
  }
}

// A file without any write permission bit is read-only for every user, root
// included, who could otherwise open it for writing.
bool is_marked_read_only(const struct stat& st) { return (st.st_mode & 0222) == 0; }

int open_for_update(const char* name) {
  struct stat st;
  if (::stat(name, &st) == 0 && S_ISFIFO(st.st_mode)) {
    // Holding a FIFO open for writing would keep it from ever reaching its
    // end, so it is checked for write access and read through a read-only
    // open, which waits for a writer as any reader of a FIFO does.
    if (is_marked_read_only(st) || ::faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0) return -1;
    return ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  }
  // O_NONBLOCK keeps the open from waiting on a device; it is cleared after.
  const int fd = ::open(name, O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || is_marked_read_only(st)) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

class PosixPlatform final : public Platform {
 public:
  PosixPlatform() {
    // A closed output pipe must fail the write, not end the program.
    ::signal(SIGPIPE, SIG_IGN);
    occupy_closed_standard_streams();
  }

  ByteSource* open_file_for_update(const char* name) override {
    const int fd = open_for_update(name);
    if (fd < 0) return nullptr;
    if (fd <= STDERR_FILENO) {
      // A standard stream was closed and could not be filled: the file
      // would receive what is meant for that stream.
      ::close(fd);
      return nullptr;
    }
    file_.set_fd(fd);
    return &file_;
  }

  void close_file(ByteSource* file) override {
    if (file == &file_ && file_.fd() >= 0) {
      ::close(file_.fd());
      file_.set_fd(-1);
    }
  }

  ByteSink& standard_output() override { return stdout_; }
  ByteSource& standard_input() override { return stdin_; }

 private:
  FdSource file_{-1};
  FdSink stdout_{STDOUT_FILENO};
  FdSource stdin_{STDIN_FILENO};
};

}  // namespace

Platform& default_platform() {
  static PosixPlatform platform;
  return platform;
}

}  // namespace orglist
