#include "platform/windows/windows_replace.h"

#include <string>
#include <utility>

namespace orglist {
namespace {

constexpr std::size_t kCopyBytes = 16 * 1024;
// Backups beyond this many are not looked for: NAME.orig, NAME.orig.1, ...
constexpr int kMaxBackups = 1000;
// New files of this process beside the old one that may be tried.
constexpr int kMaxNewNames = 100;

ReplaceResult failure_from_error(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ReplaceResult::failed(ReplaceFailure::kNoSpace);
    case ERROR_FILE_TOO_LARGE:
      return ReplaceResult::failed(ReplaceFailure::kTooLarge);
    case ERROR_ACCESS_DENIED:
      return ReplaceResult::failed(ReplaceFailure::kPermissionDenied);
    case ERROR_WRITE_PROTECT:
      return ReplaceResult::failed(ReplaceFailure::kReadOnlyFilesystem);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
      return ReplaceResult::failed(ReplaceFailure::kHeldElsewhere);
    default: {
      char text[128];
      describe_error(error, text);
      return ReplaceResult::failed(ReplaceFailure::kOther, text);
    }
  }
}

// `wide` in UTF-8; empty where it cannot be converted.
std::string utf8_of(const wchar_t* wide) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(size - 1));
  return text;
}

// The file itself, in UTF-8: `name`, or where the link `name` leads, so
// that the link stays a link.
std::string file_itself(const char* name, HANDLE handle) {
  const WideName wide(name);
  if (wide.get() == nullptr) return name;
  const DWORD attributes = ::GetFileAttributesW(wide.get());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return name;
  }
  const DWORD needed = ::GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
  if (needed == 0) return name;
  auto path = std::make_unique<wchar_t[]>(needed + 1);
  const DWORD length =
      ::GetFinalPathNameByHandleW(handle, path.get(), needed + 1, FILE_NAME_NORMALIZED);
  if (length == 0 || length > needed) return name;
  const std::string utf8 = utf8_of(path.get());
  return utf8.empty() ? std::string(name) : utf8;
}

// Whether anything has the name `path`, or may have: only a name that is
// surely free counts as free.
bool taken(const std::string& path) {
  const WideName wide(path.c_str());
  if (wide.get() == nullptr) return true;
  if (::GetFileAttributesW(wide.get()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = ::GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// Where the last part of `path`, the file's own name, starts.
std::size_t name_start(const std::string& path) {
  const std::size_t at = path.find_last_of("\\/:");
  return at == std::string::npos ? 0 : at + 1;
}

// `path` with `suffix` (ASCII) after it; where that name would be longer
// than a folder holds (255 UTF-16 units), the file's own name is cut, at a
// whole character, to make room.
std::string backup_name(const std::string& path, const std::string& suffix) {
  constexpr std::size_t kMaxNameUnits = 255;
  const std::size_t start = name_start(path);
  std::size_t units = 0;
  std::size_t end = start;  // of the characters that fit
  for (std::size_t i = start; i < path.size(); ++i) {
    const auto byte = static_cast<unsigned char>(path[i]);
    if ((byte & 0xC0) == 0x80) continue;
    units += byte >= 0xF0 ? 2 : 1;  // four bytes: a pair of surrogates
    if (units + suffix.size() > kMaxNameUnits) return path.substr(0, end) + suffix;
    end = i + 1;
    while (end < path.size() && (static_cast<unsigned char>(path[end]) & 0xC0) == 0x80) ++end;
  }
  return path + suffix;
}

// A new file in the folder of `beside`, under a short name of its own
// whatever the file's, deleted again unless it is kept.
class NewFile {
 public:
  explicit NewFile(const std::string& beside) {
    const std::string folder = beside.substr(0, name_start(beside));
    for (int i = 0; i < kMaxNewNames; ++i) {
      path_ = folder + ".orglist-fix-" + std::to_string(::GetCurrentProcessId()) + "-" +
              std::to_string(i);
      const WideName wide(path_.c_str());
      handle_ = ::CreateFileW(wide.get(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle_ != INVALID_HANDLE_VALUE) return;
      error_ = ::GetLastError();
      if (error_ != ERROR_FILE_EXISTS && error_ != ERROR_ALREADY_EXISTS) break;
    }
    path_.clear();
  }
  ~NewFile() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    if (!kept_ && !path_.empty()) ::DeleteFileW(WideName(path_.c_str()).get());
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  bool made() const { return handle_ != INVALID_HANDLE_VALUE; }
  DWORD error() const { return error_; }
  HANDLE handle() const { return handle_; }
  const std::string& path() const { return path_; }

  bool close() {
    const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
    return ::CloseHandle(handle) != 0;
  }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  DWORD error_ = ERROR_FILE_EXISTS;
  bool kept_ = false;
};

}  // namespace

ReplaceResult replace_file_content(const char* name, HANDLE handle,
                                   std::unique_ptr<ByteSource> file, const FileStamp& expected,
                                   ByteSource& content) {
  const std::string path = file_itself(name, handle);
  NewFile fresh(path);
  if (!fresh.made()) return failure_from_error(fresh.error());
  unsigned char buffer[kCopyBytes];
  for (;;) {
    const std::ptrdiff_t n = content.read(buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) return ReplaceResult::failed(ReplaceFailure::kContentUnreadable);
    if (!write_handle(fresh.handle(), reinterpret_cast<const char*>(buffer),
                      static_cast<std::size_t>(n))) {
      return failure_from_error(::GetLastError());
    }
  }
  if (!::FlushFileBuffers(fresh.handle()) || !fresh.close()) {
    return failure_from_error(::GetLastError());
  }
  std::string backup;
  for (int i = 0; i < kMaxBackups && backup.empty(); ++i) {
    std::string suffix = ".orig";
    if (i > 0) suffix.append(".").append(std::to_string(i));
    std::string candidate = backup_name(path, suffix);
    if (!taken(candidate)) backup = candidate;
  }
  if (backup.empty()) return ReplaceResult::failed(ReplaceFailure::kNoBackupName);
  // Right before the replace, which makes the backup and renames in one:
  // nobody wrote to it since it was read; while it is open here, nobody can
  // rename or delete it either.
  if (file->stamp() != expected) return ReplaceResult::failed(ReplaceFailure::kChanged);
  file.reset();
  const WideName target(path.c_str());
  const WideName replacement(fresh.path().c_str());
  const WideName kept(backup.c_str());
  if (!::ReplaceFileW(target.get(), replacement.get(), kept.get(), REPLACEFILE_IGNORE_MERGE_ERRORS,
                      nullptr, nullptr)) {
    const DWORD error = ::GetLastError();
    // The old content went to the backup's name, the new one could not take
    // its place: the old one goes back.
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) ::MoveFileExW(kept.get(), target.get(), 0);
    // With the file back under its name, a backup made on the way is no more.
    if (taken(path)) ::DeleteFileW(kept.get());
    return failure_from_error(error);
  }
  fresh.keep();
  ReplaceResult done;
  done.backup = backup;
  return done;
}

}  // namespace orglist
