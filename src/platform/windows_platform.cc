// The platform on Windows.
//
// Standard output and input are used as raw handles, never through the C
// runtime's text mode, so the program's own text rules (CR LF out; CR LF in,
// 0x1A) are the only ones applied and the bytes match every other platform.
// A console is written in UTF-16, so that the Big5 texts show as Chinese
// whatever the console's code page.
#define WIN32_LEAN_AND_MEAN
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0602  // FILE_ID_INFO; older systems fall back at run time
#endif
#include <windows.h>

#include <cstring>
#include <memory>

#include "big5.h"
#include "platform.h"

namespace orglist {
namespace {

constexpr UINT kBig5CodePage = 950;

bool is_valid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// Reads that end because the writer has gone, or at the end of a file, are
// the end of the data rather than an error.
std::ptrdiff_t read_handle(HANDLE handle, unsigned char* buffer, std::size_t capacity) {
  if (!is_valid(handle)) return -1;
  const DWORD want = capacity > 0x40000000 ? 0x40000000 : static_cast<DWORD>(capacity);
  DWORD got = 0;
  if (::ReadFile(handle, buffer, want, &got, nullptr)) return static_cast<std::ptrdiff_t>(got);
  const DWORD error = ::GetLastError();
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
  return -1;
}

bool write_handle(HANDLE handle, const char* data, std::size_t size) {
  if (!is_valid(handle)) return false;
  while (size > 0) {
    const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD done = 0;
    if (!::WriteFile(handle, data, want, &done, nullptr) || done == 0) return false;
    data += done;
    size -= done;
  }
  return true;
}

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return is_valid(handle) && ::GetConsoleMode(handle, &mode) != 0;
}

// Converts `size` Big5 bytes at `text` to UTF-16, as many as fit in `out`
// (`capacity` >= 2). Returns how many input bytes were taken and sets
// `produced`. A character that is not Big5 becomes U+FFFD; a lone lead byte
// is replaced alone, so a line end behind it survives.
std::size_t big5_to_utf16(const char* text, std::size_t size, wchar_t* out, std::size_t capacity,
                          std::size_t& produced) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  std::size_t in = 0;
  produced = 0;
  while (in < size && produced + 2 <= capacity) {
    const std::size_t length = big5_character_length(bytes + in, size - in);
    if (bytes[in] < 0x80) {
      out[produced++] = bytes[in];
    } else {
      const int n = ::MultiByteToWideChar(kBig5CodePage, MB_ERR_INVALID_CHARS, text + in,
                                          static_cast<int>(length), out + produced, 2);
      if (n > 0) {
        produced += static_cast<std::size_t>(n);
      } else {
        out[produced++] = 0xFFFD;
      }
    }
    in += length;
  }
  return in;
}

class HandleFile final : public ByteSource {
 public:
  explicit HandleFile(HANDLE handle) : handle_(handle) {}
  ~HandleFile() override { ::CloseHandle(handle_); }
  HandleFile(const HandleFile&) = delete;
  HandleFile& operator=(const HandleFile&) = delete;

  std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) override {
    return read_handle(handle_, buffer, capacity);
  }

 private:
  HANDLE handle_;
};

class StandardOutput final : public ByteSink {
 public:
  void choose(OutputEncoding encoding) { encoding_ = encoding; }

  bool write(const char* data, std::size_t size) override {
    const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (!is_valid(handle)) return false;
    if (!decided_) {
      decided_ = true;
      console_ = is_console(handle);
    }
    if (encoding_ == OutputEncoding::kBig5 || (encoding_ == OutputEncoding::kAuto && !console_)) {
      return write_handle(handle, data, size);
    }
    // Converted in pieces that each go out in one call: a line is one piece.
    while (size > 0) {
      std::size_t produced = 0;
      const std::size_t taken = big5_to_utf16(data, size, wide_, kWideChars, produced);
      if (!(console_ ? write_console(handle, produced) : write_utf8(handle, produced))) {
        return false;
      }
      data += taken;
      size -= taken;
    }
    return true;
  }

 private:
  static constexpr std::size_t kWideChars = 1024;

  bool write_console(HANDLE handle, std::size_t count) {
    const wchar_t* next = wide_;
    while (count > 0) {
      DWORD done = 0;
      if (!::WriteConsoleW(handle, next, static_cast<DWORD>(count), &done, nullptr) || done == 0) {
        return false;
      }
      next += done;
      count -= done;
    }
    return true;
  }

  bool write_utf8(HANDLE handle, std::size_t count) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide_, static_cast<int>(count), utf8_,
                                        sizeof utf8_, nullptr, nullptr);
    return count == 0 || (n > 0 && write_handle(handle, utf8_, static_cast<std::size_t>(n)));
  }

  OutputEncoding encoding_ = OutputEncoding::kAuto;
  bool decided_ = false;
  bool console_ = false;
  wchar_t wide_[kWideChars];
  char utf8_[kWideChars * 3];
};

class StandardError final : public ByteSink {
 public:
  bool write(const char* data, std::size_t size) override {
    return silenced_ || write_handle(::GetStdHandle(STD_ERROR_HANDLE), data, size);
  }
  void silence() { silenced_ = true; }

 private:
  bool silenced_ = false;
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

OpenResult failure_from_error(DWORD error, const wchar_t* name) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return OpenResult::failed(OpenFailure::kMissing);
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
    default: {
      char text[128] = "";
      ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       0, text, sizeof text, nullptr);
      // The system's text ends in a line end of its own.
      for (char* end = text + lstrlenA(text); end > text && (end[-1] == '\r' || end[-1] == '\n');) {
        *--end = '\0';
      }
      return OpenResult::failed(OpenFailure::kOther, text);
    }
  }
}

class WindowsPlatform final : public Platform {
 public:
  OpenResult open_for_update(const char* name) override {
    wchar_t wide_name[MAX_PATH];
    if (::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, -1, wide_name, MAX_PATH) == 0) {
      return OpenResult::failed(OpenFailure::kMissing);
    }
    // Others may read and write the file while it is open, but not delete or
    // rename it. A directory fails here: it needs backup semantics to open.
    const HANDLE handle =
        ::CreateFileW(wide_name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failure_from_error(::GetLastError(), wide_name);
    auto file = std::make_unique<HandleFile>(handle);
    // A read-only file already refuses write access; this also holds where
    // that refusal is not enforced, as with a privileged emulation layer.
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info)) {
      return failure_from_error(::GetLastError(), wide_name);
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      return OpenResult::failed(OpenFailure::kNotRegularFile);
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
      return OpenResult::failed(OpenFailure::kReadOnly);
    }
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == handle || same_file(output, handle)) {
      return OpenResult::failed(OpenFailure::kIsStandardOutput);
    }
    // A parent may pass a stale handle value that the file has now taken.
    if (::GetStdHandle(STD_INPUT_HANDLE) == handle || ::GetStdHandle(STD_ERROR_HANDLE) == handle) {
      return OpenResult::failed(OpenFailure::kOther, "a standard handle is this very file");
    }
    if (same_file(::GetStdHandle(STD_ERROR_HANDLE), handle)) stderr_.silence();
    return OpenResult::opened(std::move(file));
  }

  ByteSink& standard_output() override { return stdout_; }
  void choose_output_encoding(OutputEncoding encoding) override { stdout_.choose(encoding); }
  ByteSink& standard_error() override { return stderr_; }
  ByteSource& standard_input() override { return stdin_; }
  bool accepts_slash_options() const override { return true; }

 private:
  StandardOutput stdout_;
  StandardError stderr_;
  StandardInput stdin_;
};

}  // namespace

Platform& default_platform() {
  static WindowsPlatform platform;
  return platform;
}

}  // namespace orglist
