// The platform on Windows.
//
// Standard output, error and input are used as raw handles, never through the
// C runtime's text mode, so the program's own text rules (CR LF out; CR LF in,
// 0x1A) are the only ones applied and the bytes match every other platform.
//
// Windows speaks UTF-16. The command line is read as UTF-16 and each word is
// handed to the program as UTF-8, which is native text here; a file name goes
// back to UTF-16 to be opened, so no character of it is lost to a code page
// and no length limit applies to it.
#include "platform/windows/windows_io.h"
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/platform.h"
#include "platform/windows/windows_output.h"
#include "platform/windows/windows_replace.h"

namespace orglist {
namespace {

// What a handle read as a ByteSource is.
struct HandleKind {
  bool owned = true;  // closed when the source goes
  bool interactive = false;
};

// A handle read as a ByteSource: the organisation file (owned), standard
// input holding it (borrowed), or the console's keyboard for the pause
// (owned). What kind of file it is, the system says.
class HandleSource final : public ByteSource {
 public:
  HandleSource(HANDLE handle, HandleKind kind)
      : handle_(handle), kind_(kind), type_(::GetFileType(handle)) {
    LARGE_INTEGER here{};
    here.QuadPart = 0;
    if (type_ == FILE_TYPE_DISK && ::SetFilePointerEx(handle, here, &start_, FILE_CURRENT)) {
      has_start_ = true;
    }
  }
  ~HandleSource() override {
    if (kind_.owned) ::CloseHandle(handle_);
  }
  HandleSource(const HandleSource&) = delete;
  HandleSource& operator=(const HandleSource&) = delete;

  std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) override {
    return read_handle(handle_, buffer, capacity);
  }
  bool is_interactive() const override { return kind_.interactive; }
  bool is_device() const override { return type_ == FILE_TYPE_CHAR; }
  HANDLE handle() const { return handle_; }
  bool is_regular_file() const override { return type_ == FILE_TYPE_DISK; }
  bool rewind() override {
    return has_start_ && ::SetFilePointerEx(handle_, start_, nullptr, FILE_BEGIN) != 0;
  }
  std::optional<FileStamp> stamp() const override {
    BY_HANDLE_FILE_INFORMATION info;
    if (type_ != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle_, &info)) {
      return std::nullopt;
    }
    FileStamp stamp;
    stamp.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                           info.nFileSizeLow);
    stamp.modified = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
        info.ftLastWriteTime.dwLowDateTime);
    // The change time, where the system keeps one, covers what else becomes
    // of the file.
    FILE_BASIC_INFO basic;
    if (::GetFileInformationByHandleEx(handle_, FileBasicInfo, &basic, sizeof basic)) {
      stamp.changed = basic.ChangeTime.QuadPart;
    }
    return stamp;
  }

 private:
  HANDLE handle_;
  HandleKind kind_;
  DWORD type_;
  LARGE_INTEGER start_{};  // where reading began, for a file on disk
  bool has_start_ = false;
};

class StandardInput final : public ByteSource {
 public:
  std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) override {
    return read_handle(::GetStdHandle(STD_INPUT_HANDLE), buffer, capacity);
  }
  bool give_back(std::size_t bytes) override {
    const HANDLE handle = ::GetStdHandle(STD_INPUT_HANDLE);
    if (!is_valid(handle) || ::GetFileType(handle) != FILE_TYPE_DISK) return false;
    LARGE_INTEGER move;
    move.QuadPart = -static_cast<LONGLONG>(bytes);
    return ::SetFilePointerEx(handle, move, nullptr, FILE_CURRENT) != 0;
  }
  bool is_interactive() const override { return is_console(::GetStdHandle(STD_INPUT_HANDLE)); }
};

// Whether two handles lead to the same file. The file ID is asked first:
// some handles (an inherited standard handle under an emulation layer) answer
// only that query, and may give 0 for the volume, which then counts as
// unknown.
bool same_file(HANDLE handle, HANDLE file) {
  if (!is_valid(handle)) return false;
  FILE_ID_INFO a;
  FILE_ID_INFO b;
  if (::GetFileInformationByHandleEx(handle, FileIdInfo, &a, sizeof a) &&
      ::GetFileInformationByHandleEx(file, FileIdInfo, &b, sizeof b)) {
    const bool same_volume = a.VolumeSerialNumber == b.VolumeSerialNumber ||
                             a.VolumeSerialNumber == 0 || b.VolumeSerialNumber == 0;
    return same_volume && std::memcmp(&a.FileId, &b.FileId, sizeof a.FileId) == 0;
  }
  BY_HANDLE_FILE_INFORMATION c;
  BY_HANDLE_FILE_INFORMATION d;
  return ::GetFileInformationByHandle(handle, &c) && ::GetFileInformationByHandle(file, &d) &&
         c.dwVolumeSerialNumber == d.dwVolumeSerialNumber && c.nFileIndexHigh == d.nFileIndexHigh &&
         c.nFileIndexLow == d.nFileIndexLow;
}

// The system's description of `error`.
OpenResult failure_described(DWORD error) {
  char text[128];
  describe_error(error, text);
  return OpenResult::failed(OpenFailure::kOther, text);
}

OpenResult failure_from_error(DWORD error, const wchar_t* name) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return OpenResult::failed(OpenFailure::kMissing);
    case ERROR_CANT_RESOLVE_FILENAME:  // symbolic links round to themselves
      return OpenResult::failed(OpenFailure::kLinkLoop);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return OpenResult::failed(OpenFailure::kHeldWithoutSharing);
    case ERROR_WRITE_PROTECT:
      return OpenResult::failed(OpenFailure::kReadOnlyFilesystem);
    case ERROR_ACCESS_DENIED: {
      const DWORD attributes = ::GetFileAttributesW(name);
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return OpenResult::failed(OpenFailure::kNotRegularFile);
      }
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        return OpenResult::failed(OpenFailure::kReadOnly);
      }
      return OpenResult::failed(OpenFailure::kPermissionDenied);
    }
    default:
      return failure_described(error);
  }
}

class WindowsPlatform final : public Platform {
 public:
  void command_line(int& argc, const char* const*& argv) override {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return;
    std::size_t total = 0;
    for (int i = 0; i < count; ++i) {
      const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
      if (size <= 0) {
        // The words main() received are better than none.
        ::LocalFree(wide);
        return;
      }
      total += static_cast<std::size_t>(size);
    }
    words_text_ = std::make_unique<char[]>(total);
    words_ = std::make_unique<const char*[]>(static_cast<std::size_t>(count) + 1);
    char* next = words_text_.get();
    for (int i = 0; i < count; ++i) {
      words_[i] = next;
      next += ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, next,
                                    static_cast<int>(words_text_.get() + total - next), nullptr,
                                    nullptr);
    }
    words_[count] = nullptr;
    ::LocalFree(wide);
    argc = count;
    argv = words_.get();
  }

  // A name on Windows opens no FIFO that would wait: a pipe, a console or a
  // device is refused by its type below, whatever the purpose.
  OpenResult open_for_update(const char* name, OpenFor) override {
    const WideName wide_name(name);
    if (wide_name.get() == nullptr) return OpenResult::failed(OpenFailure::kMissing);
    // Others may read and write the file while it is open, but not delete or
    // rename it. A directory fails here: it needs backup semantics to open.
    const HANDLE handle = ::CreateFileW(wide_name.get(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
      return failure_from_error(::GetLastError(), wide_name.get());
    auto file = std::make_unique<HandleSource>(handle, HandleKind{});
    // Standard error first: whatever is said from here on, about this file
    // or about standard output, must not be written into the file. A parent
    // may also pass a stale handle value that the file has now taken.
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (error == handle || same_file(error, handle)) stderr_.silence();
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == handle || same_file(output, handle)) {
      return OpenResult::failed(OpenFailure::kIsStandardOutput);
    }
    if (::GetStdHandle(STD_INPUT_HANDLE) == handle || error == handle) {
      return OpenResult::failed(OpenFailure::kOther, "a standard handle is this very file");
    }
    // A device (NUL, a console, a serial port) has no attributes to check.
    if (file->is_device()) return OpenResult::opened(std::move(file));
    // A read-only file already refuses write access; this also holds where
    // that refusal is not enforced, as with a privileged emulation layer.
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info)) {
      return failure_from_error(::GetLastError(), wide_name.get());
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      return OpenResult::failed(OpenFailure::kNotRegularFile);
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
      return OpenResult::failed(OpenFailure::kReadOnly);
    }
    return OpenResult::opened(std::move(file));
  }

  std::unique_ptr<ReplaceSteps> replace_steps(const char* name, std::unique_ptr<ByteSource> file,
                                              const FileStamp& expected) override {
    // Only a file this platform opened has a handle to go by.
    const auto* opened = dynamic_cast<const HandleSource*>(file.get());
    if (opened == nullptr || !opened->is_regular_file()) return nullptr;
    const HANDLE handle = opened->handle();
    return windows_replace_steps(name, handle, std::move(file), expected);
  }

  OpenResult open_standard_input() override {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    if (!is_valid(input)) return OpenResult::failed(OpenFailure::kInputClosed);
    if (same_file(::GetStdHandle(STD_ERROR_HANDLE), input)) stderr_.silence();
    if (same_file(::GetStdHandle(STD_OUTPUT_HANDLE), input)) {
      return OpenResult::failed(OpenFailure::kIsStandardOutput);
    }
    return OpenResult::opened(std::make_unique<HandleSource>(input, HandleKind{.owned = false}));
  }

  ByteSource* terminal_input() override {
    if (!console_tried_) {
      console_tried_ = true;
      const HANDLE handle =
          ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        if (is_console(handle)) {
          console_ = std::make_unique<HandleSource>(handle, HandleKind{.interactive = true});
        } else {
          ::CloseHandle(handle);
        }
      }
    }
    return console_.get();
  }

  // The language Windows itself speaks to the user, unless LANGUAGE or LANG
  // says otherwise, as programs ported from other systems let them. The
  // other locale variables belong to such systems' own programs (an
  // emulation layer sets them for its console) and are not asked.
  Language user_language() override {
    return language_from_settings([](const char* name) -> const char* {
      const bool asked = std::strcmp(name, "LANGUAGE") == 0 || std::strcmp(name, "LANG") == 0;
      const char* value = asked ? std::getenv(name) : nullptr;
      if (value != nullptr || std::strcmp(name, "LANG") != 0) return value;
      switch (::GetUserDefaultUILanguage()) {
        case 0x0404:  // Chinese (Taiwan)
        case 0x0C04:  // Chinese (Hong Kong)
        case 0x1404:  // Chinese (Macao)
          return "zh_TW";
        default:
          return "en_US";
      }
    });
  }

  void start_output(OutputEncoding encoding, StreamText standard_output) override {
    stdout_.start(encoding, standard_output);
    stderr_.start(encoding, StreamText::kMessages);
  }
  TextSink& standard_output() override { return stdout_; }
  TextSink& standard_error() override { return stderr_; }
  ByteSource& standard_input() override { return stdin_; }
  ReplaceResult create_file(const char* name, ByteSource& content) override {
    return windows_create_file(name, content);
  }
  const char* path_separators() const override { return "\\/:"; }
  bool accepts_slash_options() const override { return true; }
  ShellStyle shell_style() const override { return ShellStyle::kWindowsCmd; }

 private:
  StandardStream stdout_{STD_OUTPUT_HANDLE};
  StandardStream stderr_{STD_ERROR_HANDLE};
  StandardInput stdin_;
  bool console_tried_ = false;
  std::unique_ptr<HandleSource> console_;
  // The command line's words in UTF-8, for as long as the platform lives.
  std::unique_ptr<char[]> words_text_;
  std::unique_ptr<const char*[]> words_;
};

}  // namespace

Platform& default_platform() {
  static WindowsPlatform platform;
  return platform;
}

}  // namespace orglist
