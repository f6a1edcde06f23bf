#include "platform/posix/posix_replace.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/posix_io.h"

namespace orglist {
namespace {

constexpr std::size_t kCopyBytes = 16 * 1024;  // a backup copied where it cannot be linked
// The new file's name until it takes the file's: short, so that it fits in
// the folder whatever the length of the file's own name.
constexpr char kTemporaryName[] = ".orglist-fix-";
constexpr int kNameAttempts = 100;

ReplaceResult failure_from_errno(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return ReplaceResult::failed(ReplaceFailure::kNoSpace);
    case EFBIG:
      return ReplaceResult::failed(ReplaceFailure::kTooLarge);
    case EACCES:
    case EPERM:
      return ReplaceResult::failed(ReplaceFailure::kPermissionDenied);
    case EROFS:
      return ReplaceResult::failed(ReplaceFailure::kReadOnlyFilesystem);
    default:
      return ReplaceResult::failed(ReplaceFailure::kOther, ::strerror(error));
  }
}

// Whether `path` leads to the object `st` describes.
bool leads_to(const std::string& path, const struct stat& st) {
  struct stat now;
  return ::stat(path.c_str(), &now) == 0 && same_object(now, st);
}

// The path of the file itself: `name`, or where the symbolic link `name`
// leads, so that the link stays a link. Empty, with errno, when it cannot
// be told.
std::string file_itself(const char* name) {
  struct stat st;
  if (::lstat(name, &st) != 0) return {};
  if (!S_ISLNK(st.st_mode)) return name;
  char* real = ::realpath(name, nullptr);
  if (real == nullptr) return {};
  std::string path = real;
  ::free(real);
  return path;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The names this run made that a signal ending it (Ctrl-C, a hang-up, a
// termination) removes: the temporary file's while it has one, and the
// backup's until the new file is about to take the file's place. kill -9
// cannot be caught, which is why the new file has no name at all where it
// can.
char g_temporary[PATH_MAX];
volatile sig_atomic_t g_has_temporary = 0;
char g_backup[PATH_MAX];
volatile sig_atomic_t g_has_backup = 0;

extern "C" void remove_temporary_and_end(int signal) {
  if (g_has_temporary != 0) ::unlink(g_temporary);
  if (g_has_backup != 0) ::unlink(g_backup);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Sets what a signal removes: `path`, or nothing where it is empty.
void set_removed_on_signal(char (&name)[PATH_MAX], volatile sig_atomic_t& has,
                           const std::string& path) {
  has = 0;
  if (path.empty() || path.size() >= sizeof name) return;
  ::memcpy(name, path.c_str(), path.size() + 1);
  has = 1;
}

// Holds the signals that end a run to removing the temporary file first,
// for as long as it lives.
class SignalGuard {
 public:
  // A signal that is ignored (under nohup, in a background job) stays so.
  SignalGuard() {
    struct sigaction action = {};
    action.sa_handler = remove_temporary_and_end;
    ::sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals; ++i) {
      taken_[i] = ::sigaction(kEnding[i], nullptr, &before_[i]) == 0 &&
                  before_[i].sa_handler != SIG_IGN &&
                  ::sigaction(kEnding[i], &action, nullptr) == 0;
    }
  }
  ~SignalGuard() {
    g_has_temporary = 0;
    g_has_backup = 0;
    for (std::size_t i = 0; i < kSignals; ++i) {
      if (taken_[i]) ::sigaction(kEnding[i], &before_[i], nullptr);
    }
  }
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

  // Holds off the signals that end a run while it lives, so that making or
  // removing a file and telling the guard of it come as one step.
  class Held {
   public:
    Held() {
      sigset_t ending;
      ::sigemptyset(&ending);
      for (const int signal : kEnding) ::sigaddset(&ending, signal);
      ::sigprocmask(SIG_BLOCK, &ending, &before_);
    }
    ~Held() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    sigset_t before_;
  };

  // `path`, or none: the temporary file a signal removes from now on.
  static void name(const std::string& path) {
    set_removed_on_signal(g_temporary, g_has_temporary, path);
  }
  // `path`, or none: the backup a signal removes from now on.
  static void name_backup(const std::string& path) {
    set_removed_on_signal(g_backup, g_has_backup, path);
  }

 private:
  static constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP};
  static constexpr std::size_t kSignals = sizeof kEnding / sizeof kEnding[0];
  struct sigaction before_[kSignals];
  bool taken_[kSignals] = {};
};

// The name through which an open file is reached, named or not.
struct FdPath {
  explicit FdPath(int fd) { ::snprintf(text, sizeof text, "/proc/self/fd/%d", fd); }
  char text[32];
};

// A fresh name for the temporary file in `folder`.
std::string temporary_name(const std::string& folder) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  static unsigned long long counter = 0;
  unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) ^
                            (static_cast<unsigned long long>(::getpid()) << 32) ^ ++counter;
  std::string name = folder + "/" + kTemporaryName;
  for (int i = 0; i < 6; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    name += kLetters[(seed >> 33) % (sizeof kLetters - 1)];
  }
  return name;
}

// The new file, in the folder of the old one. Where the system allows, it
// has no name until it is complete, so that nothing is left of it if the
// run ends early in any way; else it has a short temporary name, which a
// signal that ends the run removes. Removed again unless it is kept.
class NewFile {
 public:
  explicit NewFile(const std::string& folder) : folder_(folder) {
#ifdef O_TMPFILE
    if (::access("/proc/self/fd", F_OK) == 0) {
      fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
      if (fd_ >= 0) return;
    }
#endif
    // Named for a signal to remove only once it is this run's own.
    const SignalGuard::Held held;
    for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
      path_ = temporary_name(folder);
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ >= 0) {
      SignalGuard::name(path_);
    } else {
      path_.clear();
    }
  }
  ~NewFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_ && !path_.empty()) ::unlink(path_.c_str());
    SignalGuard::name({});
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  bool made() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Gives the complete file a name, if it has none: false, with errno,
  // where it cannot.
  bool name() {
    if (!path_.empty()) return true;
    const SignalGuard::Held held;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      const std::string path = temporary_name(folder_);
      if (::linkat(AT_FDCWD, FdPath(fd_).text, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        path_ = path;
        SignalGuard::name(path_);
        return true;
      }
      if (errno != EEXIST) break;
    }
    return false;
  }

  // Closes it, and says whether all written reached the disk.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void keep() { kept_ = true; }

 private:
  SignalGuard signals_;
  std::string folder_;
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

// Gives the new file the old one's permissions, and its owner and group
// where this process may. Content of one owner never runs as another: where
// the owner or the group cannot be kept, neither set-ID bit goes with it.
void take_permissions(int fd, const struct stat& st) {
  const bool owner_kept = ::fchown(fd, st.st_uid, st.st_gid) == 0;
  const bool group_kept = owner_kept || ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0;
  mode_t mode = st.st_mode & 07777;
  if (!owner_kept || !group_kept) mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
  static_cast<void>(::fchmod(fd, mode));
}

bool starts_with(const char* text, const char* start) {
  return ::strncmp(text, start, ::strlen(start)) == 0;
}

// Copies the extended attributes of the file open as `from`, its access ACL
// among them (system.posix_acl_access), to `to`. One of the system's own
// (security.*, trusted.*) that this user may not set is left to the system,
// as a copy by any user leaves it; any other that cannot be copied fails,
// named in the result.
ReplaceResult copy_attributes(int from, int to) {
  const ssize_t size = ::flistxattr(from, nullptr, 0);
  if (size < 0) {
    if (errno == ENOTSUP || errno == EOPNOTSUPP) return {};
    return failure_from_errno(errno);
  }
  std::vector<char> names(static_cast<std::size_t>(size) + 1);
  const ssize_t got = ::flistxattr(from, names.data(), names.size());
  if (got < 0) return failure_from_errno(errno);
  std::vector<char> value;
  for (const char* name = names.data(); name < names.data() + got; name += ::strlen(name) + 1) {
    const ssize_t length = ::fgetxattr(from, name, nullptr, 0);
    int error = 0;
    if (length < 0) {
      error = errno;
    } else {
      value.resize(static_cast<std::size_t>(length) + 1);
      const ssize_t read = ::fgetxattr(from, name, value.data(), value.size());
      if (read < 0 || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(read), 0) != 0) {
        error = errno;
      }
    }
    if (error == 0) continue;
    const bool the_systems = starts_with(name, "security.") || starts_with(name, "trusted.");
    if (the_systems && (error == EPERM || error == EACCES || error == ENOTSUP)) continue;
    const std::string text = std::string(name) + ": " + ::strerror(error);
    return ReplaceResult::failed(ReplaceFailure::kAttributeNotKept, text.c_str());
  }
  return {};
}

// A copy of the file open as `fd` into the new file `backup_fd`, from its
// start, with its permissions and times: for a file system without hard
// links.
ReplaceResult copy_file(int fd, int backup_fd, const struct stat& st) {
  unsigned char buffer[kCopyBytes];
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failure_from_errno(errno);
    if (n == 0) break;
    if (!write_fd(backup_fd, reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n))) {
      return failure_from_errno(errno);
    }
    at += n;
  }
  take_permissions(backup_fd, st);
  ReplaceResult attributes = copy_attributes(fd, backup_fd);
  if (!attributes.ok()) return attributes;
  const timespec times[2] = {st.st_atim, st.st_mtim};
  static_cast<void>(::futimens(backup_fd, times));
  return ::fsync(backup_fd) == 0 ? ReplaceResult{} : failure_from_errno(errno);
}

// Whether, with `acl` (an access ACL as the kernel keeps it, or empty for
// none) and `mode`, the file's owner `owner` may write it once it is no
// longer the owner: as the owning group, by a named entry, or as others. A
// group's members are not known here, so a group that may write counts.
bool former_owner_may_write(const std::string& acl, mode_t mode, uid_t owner) {
  constexpr std::size_t kHeader = 4;
  constexpr std::size_t kEntry = 8;
  constexpr unsigned kNamedUser = 0x02;
  constexpr unsigned kOwningGroup = 0x04;
  constexpr unsigned kNamedGroup = 0x08;
  constexpr unsigned kMask = 0x10;
  constexpr unsigned kOthers = 0x20;
  if (acl.size() < kHeader) return (mode & (S_IWGRP | S_IWOTH)) != 0;
  const auto field = [&acl](std::size_t at, int bytes) {
    unsigned long value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
      value = value << 8 | static_cast<unsigned char>(acl[at + static_cast<std::size_t>(i)]);
    }
    return value;
  };
  unsigned long mask = 7;
  for (std::size_t at = kHeader; at + kEntry <= acl.size(); at += kEntry) {
    if (field(at, 2) == kMask) mask = field(at + 2, 2);
  }
  for (std::size_t at = kHeader; at + kEntry <= acl.size(); at += kEntry) {
    const unsigned long tag = field(at, 2);
    const unsigned long perm = field(at + 2, 2);
    const bool masked = tag == kNamedUser || tag == kOwningGroup || tag == kNamedGroup;
    const bool applies = tag == kOwningGroup || tag == kNamedGroup || tag == kOthers ||
                         (tag == kNamedUser && field(at + 4, 4) == owner);
    if (applies && ((masked ? perm & mask : perm) & 2) != 0) return true;
  }
  return false;
}

// The access ACL of the file open as `fd`, or empty.
std::string access_acl(int fd) {
  char acl[4096];
  const ssize_t size = ::fgetxattr(fd, "system.posix_acl_access", acl, sizeof acl);
  return size > 0 ? std::string(acl, static_cast<std::size_t>(size)) : std::string();
}

// Keeps the file open as `fd` at `path` under `name` as well: a second name
// for the file itself, which keeps it whole once the new file takes its
// name, or else a copy. Never takes a name that is there already.
ReplaceResult keep_file_as(const std::string& path, int fd, const struct stat& st,
                           const std::string& name, bool& taken) {
  taken = false;
  std::optional<SignalGuard::Held> held(std::in_place);
  if (::link(path.c_str(), name.c_str()) == 0) {
    SignalGuard::name_backup(name);
    return {};
  }
  if (errno == EEXIST) {
    taken = true;
    return {};
  }
  // The file's name leads nowhere now: another program moved it.
  if (errno == ENOENT) return ReplaceResult::failed(ReplaceFailure::kChanged);
  if (errno != EPERM && errno != EXDEV && errno != EMLINK && errno != ENOTSUP &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    return failure_from_errno(errno);
  }
  const int backup = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (backup < 0 && errno == EEXIST) {
    taken = true;
    return {};
  }
  if (backup < 0) return failure_from_errno(errno);
  SignalGuard::name_backup(name);
  held.reset();  // the guard knows the backup; the copy may take a while
  ReplaceResult copied = copy_file(fd, backup, st);
  if (::close(backup) != 0 && copied.ok()) copied = failure_from_errno(errno);
  if (!copied.ok()) {
    const SignalGuard::Held removing;
    SignalGuard::name_backup({});
    ::unlink(name.c_str());
  }
  return copied;
}

// Makes the rename itself last, where the file system allows.
void flush_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  static_cast<void>(::fsync(fd));
  ::close(fd);
}

class PosixReplaceSteps final : public ReplaceSteps {
 public:
  PosixReplaceSteps(const char* name, int fd, std::unique_ptr<ByteSource> file,
                    const FileStamp& expected)
      : fd_(fd), file_(std::move(file)), expected_(expected) {
    if (::fstat(fd, &st_) != 0) {
      setup_ = failure_from_errno(errno);
    } else if (!S_ISREG(st_.st_mode)) {
      setup_ = ReplaceResult::failed(ReplaceFailure::kNotRegularFile);
    } else if (path_ = file_itself(name); path_.empty()) {
      setup_ = failure_from_errno(errno);
    } else if (!leads_to(path_, st_)) {
      setup_ = ReplaceResult::failed(ReplaceFailure::kChanged);
    }
  }

  const std::string& path() const override { return path_; }
  NameLimit name_limit() const override {
    return {.most = NAME_MAX, .in_utf16_units = false, .separators = "/"};
  }

  ReplaceResult check_allowed() override {
    if (!setup_.ok()) return setup_;
    folder_ = folder_of(path_);
    struct stat folder_st;
    if (::stat(folder_.c_str(), &folder_st) != 0) return failure_from_errno(errno);
    const uid_t user = ::geteuid();
    const bool owner_kept = user == 0 || user == st_.st_uid;
    if ((folder_st.st_mode & S_ISVTX) != 0 && user != 0 && user != st_.st_uid &&
        user != folder_st.st_uid) {
      return ReplaceResult::failed(ReplaceFailure::kStickyFolder);
    }
    if (!owner_kept && !former_owner_may_write(access_acl(fd_), st_.st_mode, st_.st_uid)) {
      return ReplaceResult::failed(ReplaceFailure::kOwnerShutOut);
    }
    return {};
  }

  ReplaceResult make_new_file() override {
    fresh_.emplace(folder_);
    return fresh_->made() ? ReplaceResult{} : failure_from_errno(errno);
  }

  ReplaceResult write_new_file(const unsigned char* data, std::size_t size) override {
    return write_fd(fresh_->fd(), reinterpret_cast<const char*>(data), size)
               ? ReplaceResult{}
               : failure_from_errno(errno);
  }

  ReplaceResult complete_new_file() override {
    take_permissions(fresh_->fd(), st_);
    ReplaceResult attributes = copy_attributes(fd_, fresh_->fd());
    if (!attributes.ok()) return attributes;
    if (::fstat(fresh_->fd(), &made_) != 0 || ::fsync(fresh_->fd()) != 0 || !fresh_->name() ||
        !fresh_->close()) {
      return failure_from_errno(errno);
    }
    return {};
  }

  bool unchanged(bool kept) override {
    const std::optional<FileStamp> now = file_->stamp();
    if (!now || !leads_to(path_, st_)) return false;
    // A second name changes the change time, and nothing else.
    if (kept) return now->size == expected_.size && now->modified == expected_.modified;
    return *now == expected_;
  }

  ReplaceResult keep_as(const std::string& name, bool& taken) override {
    return keep_file_as(path_, fd_, st_, name, taken);
  }

  void forget_kept(const std::string& name) override {
    const SignalGuard::Held removing;
    SignalGuard::name_backup({});
    ::unlink(name.c_str());
  }

  // A signal from here on leaves the backup: it may be the one copy of the
  // file as it was, once the rename is made.
  ReplaceResult put_in_place(const std::string&) override {
    const SignalGuard::Held renaming;
    SignalGuard::name_backup({});
    if (::rename(fresh_->path().c_str(), path_.c_str()) != 0) return failure_from_errno(errno);
    fresh_->keep();
    flush_folder(folder_);
    return {};
  }

  void tell(ReplaceResult& done) override {
    if (made_.st_uid != st_.st_uid || made_.st_gid != st_.st_gid) {
      done.old_owner = st_.st_uid;
      done.new_owner = made_.st_uid;
      done.old_group = st_.st_gid;
      done.new_group = made_.st_gid;
    }
    done.other_links = static_cast<long long>(st_.st_nlink) - 1;
  }

 private:
  int fd_;
  std::unique_ptr<ByteSource> file_;
  FileStamp expected_;
  struct stat st_ = {};
  struct stat made_ = {};
  ReplaceResult setup_;
  std::string path_;
  std::string folder_;
  std::optional<NewFile> fresh_;
};

}  // namespace

ReplaceResult posix_create_file(const char* name, ByteSource& content) {
  const std::string path = name;
  const std::string folder = folder_of(path);
  NewFile fresh(folder);
  if (!fresh.made()) return failure_from_errno(errno);
  unsigned char buffer[16 * 1024];
  for (;;) {
    const std::ptrdiff_t n = content.read(buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) return ReplaceResult::failed(ReplaceFailure::kContentUnreadable);
    if (!write_fd(fresh.fd(), reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n))) {
      return failure_from_errno(errno);
    }
  }
  // The permissions of any new file of this user's: what the umask leaves.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fresh.fd(), 0666 & ~mask) != 0 || ::fsync(fresh.fd()) != 0) {
    return failure_from_errno(errno);
  }
  // A second name, never a rename: a link fails where the name is taken.
  const int linked = fresh.path().empty() ? ::linkat(AT_FDCWD, FdPath(fresh.fd()).text, AT_FDCWD,
                                                     name, AT_SYMLINK_FOLLOW)
                                          : ::link(fresh.path().c_str(), name);
  if (linked != 0) {
    if (errno == EEXIST) return ReplaceResult::failed(ReplaceFailure::kExists);
    return failure_from_errno(errno);
  }
  if (!fresh.close()) return failure_from_errno(errno);
  flush_folder(folder);
  return {};
}

std::unique_ptr<ReplaceSteps> posix_replace_steps(const char* name, int fd,
                                                  std::unique_ptr<ByteSource> file,
                                                  const FileStamp& expected) {
  return std::make_unique<PosixReplaceSteps>(name, fd, std::move(file), expected);
}

}  // namespace orglist
