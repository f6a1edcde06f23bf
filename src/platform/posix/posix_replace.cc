#include "platform/posix/posix_replace.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/posix/posix_io.h"

namespace orglist {
namespace {

constexpr std::size_t kCopyBytes = 16 * 1024;
// Backups beyond this many are not looked for: NAME.orig, NAME.orig.1, ...
constexpr int kMaxBackups = 1000;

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

bool same_object(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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

// A new file beside the old one, removed again unless it is kept.
class NewFile {
 public:
  explicit NewFile(const std::string& beside) : path_(beside + ".fix-XXXXXX") {
    fd_ = ::mkstemp(path_.data());
    if (fd_ >= 0) ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
  }
  ~NewFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_ && !path_.empty()) ::unlink(path_.c_str());
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  bool made() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Closes it, and says whether all written reached the disk.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

// Gives the new file the old one's permissions, and its owner and group
// where this process may.
void take_permissions(int fd, const struct stat& st) {
  if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
    static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), st.st_gid));
  }
  static_cast<void>(::fchmod(fd, st.st_mode & 07777));
}

// Copies all `content` reads into `fd`: kNone, or why not.
ReplaceResult copy_content(ByteSource& content, int fd) {
  unsigned char buffer[kCopyBytes];
  for (;;) {
    const std::ptrdiff_t n = content.read(buffer, sizeof buffer);
    if (n == 0) return {};
    if (n < 0) return ReplaceResult::failed(ReplaceFailure::kContentUnreadable);
    if (!write_fd(fd, reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n))) {
      return failure_from_errno(errno);
    }
  }
}

// A copy of the file open as `fd` into the new file `backup_fd`, from its
// start, with its permissions and times: for a file system without hard
// links.
bool copy_file(int fd, int backup_fd, const struct stat& st) {
  unsigned char buffer[kCopyBytes];
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    if (!write_fd(backup_fd, reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n))) {
      return false;
    }
    at += n;
  }
  take_permissions(backup_fd, st);
  const timespec times[2] = {st.st_atim, st.st_mtim};
  static_cast<void>(::futimens(backup_fd, times));
  return ::fsync(backup_fd) == 0;
}

// Keeps the old content under the first free name of NAME.orig,
// NAME.orig.1, ...: a second name for the file itself, which keeps it whole
// once the new file takes its name, or else a copy. Never takes a name that
// is there already. Sets `made` to the name.
ReplaceResult keep_backup(const std::string& path, int fd, const struct stat& st,
                          std::string& made) {
  for (int i = 0; i < kMaxBackups; ++i) {
    std::string name = path + ".orig";
    if (i > 0) name.append(".").append(std::to_string(i));
    if (::link(path.c_str(), name.c_str()) == 0) {
      made = name;
      return {};
    }
    if (errno == EEXIST) continue;
    if (errno != EPERM && errno != EXDEV && errno != EMLINK && errno != ENOTSUP &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
      return failure_from_errno(errno);
    }
    const int backup = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (backup < 0 && errno == EEXIST) continue;
    if (backup < 0) return failure_from_errno(errno);
    const bool copied = copy_file(fd, backup, st);
    const int error = errno;
    if (::close(backup) != 0 || !copied) {
      ::unlink(name.c_str());
      return failure_from_errno(copied ? errno : error);
    }
    made = name;
    return {};
  }
  return ReplaceResult::failed(ReplaceFailure::kNoBackupName);
}

// Makes the rename itself last, where the file system allows.
void flush_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  static_cast<void>(::fsync(fd));
  ::close(fd);
}

}  // namespace

ReplaceResult replace_file_content(const char* name, int fd, const ByteSource& file,
                                   const FileStamp& expected, ByteSource& content) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return failure_from_errno(errno);
  if (!S_ISREG(st.st_mode)) return ReplaceResult::failed(ReplaceFailure::kNotRegularFile);
  const std::string path = file_itself(name);
  if (path.empty()) return failure_from_errno(errno);
  if (!leads_to(path, st)) return ReplaceResult::failed(ReplaceFailure::kChanged);

  NewFile fresh(path);
  if (!fresh.made()) return failure_from_errno(errno);
  ReplaceResult copied = copy_content(content, fresh.fd());
  if (!copied.ok()) return copied;
  take_permissions(fresh.fd(), st);
  if (::fsync(fresh.fd()) != 0 || !fresh.close()) return failure_from_errno(errno);

  // Nobody wrote to the file since it was read, and its name still leads to
  // it; making the backup changes its change time, so this comes first.
  if (file.stamp() != expected || !leads_to(path, st)) {
    return ReplaceResult::failed(ReplaceFailure::kChanged);
  }
  std::string backup;
  ReplaceResult kept = keep_backup(path, fd, st, backup);
  if (!kept.ok()) return kept;
  if (::rename(fresh.path().c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(backup.c_str());
    return failure_from_errno(error);
  }
  fresh.keep();
  flush_folder(folder_of(path));
  ReplaceResult done;
  done.backup = backup;
  return done;
}

}  // namespace orglist
