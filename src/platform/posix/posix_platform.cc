// The platform on POSIX systems.
//
// Open files here have no share modes: while the program holds the
// organisation file, others can still rename or delete it, and the program
// then goes on reading the data it opened. That cannot be prevented here and
// is left as it is.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>

#include "platform/platform.h"
#include "platform/posix/posix_io.h"
#include "platform/posix/posix_output.h"
#include "platform/posix/posix_replace.h"

namespace orglist {
namespace {

// What a descriptor read as a ByteSource is.
struct FdKind {
  bool owned = true;  // closed when the source goes
  bool device = false;
  bool regular = false;
  bool interactive = false;
};

std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

FdKind kind_of(const struct stat& st) {
  return {.device = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode), .regular = S_ISREG(st.st_mode)};
}

// A descriptor read as a ByteSource: the organisation file (owned), standard
// input holding it (borrowed), or the terminal for the pause (owned).
class FdSource final : public ByteSource {
 public:
  FdSource(int fd, FdKind kind)
      : fd_(fd), kind_(kind), start_(kind.regular ? ::lseek(fd, 0, SEEK_CUR) : -1) {}
  ~FdSource() override {
    if (kind_.owned) ::close(fd_);
  }
  FdSource(const FdSource&) = delete;
  FdSource& operator=(const FdSource&) = delete;

  std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) override {
    return read_fd(fd_, buffer, capacity);
  }
  bool is_interactive() const override { return kind_.interactive; }
  bool is_device() const override { return kind_.device; }
  int fd() const { return fd_; }
  bool is_regular_file() const override { return kind_.regular; }
  bool rewind() override { return start_ != -1 && ::lseek(fd_, start_, SEEK_SET) == start_; }
  std::optional<FileStamp> stamp() const override {
    struct stat st;
    if (!kind_.regular || ::fstat(fd_, &st) != 0) return std::nullopt;
    return FileStamp{.size = st.st_size,
                     .modified = nanoseconds(st.st_mtim),
                     .changed = nanoseconds(st.st_ctim)};
  }

 private:
  int fd_;
  FdKind kind_;
  off_t start_;  // where reading began, for a regular file
};

// Closes a descriptor on every way out unless it is released.
class FdGuard {
 public:
  explicit FdGuard(int fd) : fd_(fd) {}
  ~FdGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

class StandardInput final : public ByteSource {
 public:
  std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) override {
    return read_fd(STDIN_FILENO, buffer, capacity);
  }
  bool give_back(std::size_t bytes) override {
    struct stat st;
    if (::fstat(STDIN_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return ::lseek(STDIN_FILENO, -static_cast<off_t>(bytes), SEEK_CUR) != -1;
  }
  bool is_interactive() const override { return ::isatty(STDIN_FILENO) == 1; }
};

// A closed standard stream gets /dev/null opened the wrong way round on it,
// so the stream stays unusable (writes and reads fail as they would have)
// while the descriptor cannot be taken by the organisation file, which is
// open for writing and must never receive output. Descriptors are filled
// from 0 up, and open takes the lowest free one, so each lands where it
// belongs. Returns whether standard input was closed: what stands in its
// place now is no input.
bool occupy_closed_standard_streams() {
  bool input_closed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      if (fd == STDIN_FILENO) input_closed = true;
      ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    }
  }
  return input_closed;
}

// A file without any write permission bit is read-only for every user, root
// included, who could otherwise open it for writing.
bool is_marked_read_only(const struct stat& st) { return (st.st_mode & 0222) == 0; }

bool is_same_object_as_fd(int fd, const struct stat& st) {
  struct stat other;
  return ::fstat(fd, &other) == 0 && same_object(st, other);
}

OpenResult failure_from_errno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return OpenResult::failed(OpenFailure::kMissing);
    case ELOOP:
      return OpenResult::failed(OpenFailure::kLinkLoop);
    case EISDIR:
    case ENXIO:
    case ENODEV:
      return OpenResult::failed(OpenFailure::kNotRegularFile);
    case EACCES:
    case EPERM:
      return OpenResult::failed(OpenFailure::kPermissionDenied);
    case EROFS:
      return OpenResult::failed(OpenFailure::kReadOnlyFilesystem);
    default:
      return OpenResult::failed(OpenFailure::kOther, ::strerror(error));
  }
}

// The file, owned from here on. A descriptor below 3 comes only from a
// standard stream that was closed and could not be filled: the file would
// receive what is meant for that stream.
OpenResult hand_over(FdGuard& fd, const struct stat& st) {
  if (fd.get() <= STDERR_FILENO) {
    return OpenResult::failed(OpenFailure::kOther, "a standard stream is closed");
  }
  return OpenResult::opened(std::make_unique<FdSource>(fd.release(), kind_of(st)));
}

constexpr char kReplaced[] = "the file was replaced while it was being opened";

// The name through which the object behind `fd` itself is reached again,
// whatever has become of the name it was opened by.
struct FdPath {
  explicit FdPath(int fd) { ::snprintf(text, sizeof text, "/proc/self/fd/%d", fd); }
  char text[32];
};

bool have_fd_paths() { return ::access("/proc/self/fd", F_OK) == 0; }

// A FIFO is read through the read-only descriptor already open on it:
// holding it open for writing as well would keep it from ever reaching its
// end. Its write permission is checked on that very object.
OpenResult take_fifo(FdGuard& fd, const char* name, const struct stat& st) {
  int access_error = 0;
  if (have_fd_paths()) {
    if (::faccessat(AT_FDCWD, FdPath(fd.get()).text, W_OK, AT_EACCESS) != 0) access_error = errno;
  } else {
    // Without descriptor paths, the name is checked and must still lead here.
    struct stat again;
    if (::faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0) {
      access_error = errno;
    } else if (::stat(name, &again) != 0 || !same_object(st, again)) {
      return OpenResult::failed(OpenFailure::kOther, kReplaced);
    }
  }
  if (access_error != 0) return failure_from_errno(access_error);
  // Like any reader of a FIFO, wait for a writer: until one has come, a read
  // would find the end at once.
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  wait_until_ready(fd.get(), POLLIN);
  return hand_over(fd, st);
}

// Opens the object behind the read-only `probe` again for reading and
// writing. A regular file is opened as any opener would, waiting while the
// holder of a lease on it lets go; anything else without waiting, as a
// device may wait indefinitely.
int reopen_for_update(const FdGuard& probe, const char* name, const struct stat& st) {
  const int flags = O_RDWR | O_CLOEXEC | O_NOCTTY | (S_ISREG(st.st_mode) ? 0 : O_NONBLOCK);
  int fd = -1;
  do {
    fd = have_fd_paths() ? ::open(FdPath(probe.get()).text, flags) : ::open(name, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Standard output and standard error are the only places the program writes
// to; neither may ever reach the file. Standard error is silenced as soon as
// it is known to be the file, before anything could be said there about
// standard output.
OpenResult open_checked(const char* name, OpenFor purpose, PosixOutput& standard_error) {
  // The first open only reads and never waits: neither on a FIFO without a
  // writer nor on a device. Every decision below comes from what it opened.
  int first = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (first < 0 && would_block(errno)) {
    // A lease that only the holder's letting go can clear: wait for it.
    first = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  }
  if (first < 0) return failure_from_errno(errno);
  FdGuard probe(first);
  struct stat st;
  if (::fstat(probe.get(), &st) != 0) return failure_from_errno(errno);
  if (is_same_object_as_fd(STDERR_FILENO, st)) standard_error.silence();
  if (S_ISDIR(st.st_mode)) return OpenResult::failed(OpenFailure::kNotRegularFile);
  if (is_marked_read_only(st)) return OpenResult::failed(OpenFailure::kReadOnly);
  // Before any wait: a FIFO that standard output writes to would wait on us.
  if (is_same_object_as_fd(STDOUT_FILENO, st)) {
    return OpenResult::failed(OpenFailure::kIsStandardOutput);
  }
  // Only a regular file can be replaced: nothing else is waited on or read.
  if (purpose == OpenFor::kReplacing && !S_ISREG(st.st_mode)) {
    return OpenResult::failed(OpenFailure::kNotRegularFile);
  }
  if (S_ISFIFO(st.st_mode)) return take_fifo(probe, name, st);

  FdGuard file(reopen_for_update(probe, name, st));
  if (file.get() < 0) return failure_from_errno(errno);
  struct stat reopened;
  if (::fstat(file.get(), &reopened) != 0 || !same_object(st, reopened)) {
    return OpenResult::failed(OpenFailure::kOther, kReplaced);
  }
  ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
  return hand_over(file, st);
}

class PosixPlatform final : public Platform {
 public:
  PosixPlatform() {
    // A closed output pipe, or a file grown to its size limit, must fail the
    // write, not end the program: the run still pauses and says so in its
    // status.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    stdin_closed_ = occupy_closed_standard_streams();
  }

  OpenResult open_for_update(const char* name, OpenFor purpose) override {
    return open_checked(name, purpose, stderr_);
  }

  std::unique_ptr<ReplaceSteps> replace_steps(const char* name, std::unique_ptr<ByteSource> file,
                                              const FileStamp& expected) override {
    // Only a file this platform opened has a descriptor to go by.
    const auto* opened = dynamic_cast<const FdSource*>(file.get());
    if (opened == nullptr || !opened->is_regular_file()) return nullptr;
    const int fd = opened->fd();
    return posix_replace_steps(name, fd, std::move(file), expected);
  }

  ReplaceResult create_file(const char* name, ByteSource& content) override {
    return posix_create_file(name, content);
  }

  OpenResult open_standard_input() override {
    if (stdin_closed_) return OpenResult::failed(OpenFailure::kInputClosed);
    struct stat st;
    if (::fstat(STDIN_FILENO, &st) != 0) return failure_from_errno(errno);
    if (is_same_object_as_fd(STDERR_FILENO, st)) stderr_.silence();
    if (S_ISDIR(st.st_mode)) return OpenResult::failed(OpenFailure::kNotRegularFile);
    if (is_same_object_as_fd(STDOUT_FILENO, st)) {
      return OpenResult::failed(OpenFailure::kIsStandardOutput);
    }
    FdKind kind = kind_of(st);
    kind.owned = false;
    return OpenResult::opened(std::make_unique<FdSource>(STDIN_FILENO, kind));
  }

  ByteSource* terminal_input() override {
    if (!tty_tried_) {
      tty_tried_ = true;
      const int fd = ::open("/dev/tty", O_RDONLY | O_CLOEXEC | O_NOCTTY);
      if (fd >= 0) tty_.emplace(fd, FdKind{.device = true, .interactive = true});
    }
    return tty_ ? &*tty_ : nullptr;
  }

  Language user_language() override {
    return language_from_settings([](const char* name) -> const char* { return ::getenv(name); });
  }

  void start_output(OutputEncoding encoding, StreamText standard_output) override {
    stdout_.start(encoding, standard_output);
    stderr_.start(encoding, StreamText::kMessages);
  }
  TextSink& standard_output() override { return stdout_; }
  TextSink& standard_error() override { return stderr_; }
  ByteSource& standard_input() override { return stdin_; }

 private:
  PosixOutput stdout_{STDOUT_FILENO};
  PosixOutput stderr_{STDERR_FILENO};
  StandardInput stdin_;
  bool stdin_closed_ = false;  // the process was started without standard input
  bool tty_tried_ = false;
  std::optional<FdSource> tty_;
};

}  // namespace

Platform& default_platform() {
  static PosixPlatform platform;
  return platform;
}

}  // namespace orglist
