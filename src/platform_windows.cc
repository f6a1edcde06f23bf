// The platform on Windows.
//
// Standard output and input are used as raw handles, never through the C
// runtime's text mode, so the program's own text rules (CR LF out; CR LF in,
// 0x1A) are the only ones applied and the bytes match every other platform.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform.h"

namespace orglist {
namespace {

// Reads that end because the writer has gone, or at the end of a file, are
// the end of the data rather than an error.
std::ptrdiff_t read_handle(HANDLE handle, unsigned char* buffer, std::size_t capacity) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return -1;
  const DWORD want = capacity > 0x40000000 ? 0x40000000 : static_cast<DWORD>(capacity);
  DWORD got = 0;
  if (::ReadFile(handle, buffer, want, &got, nullptr)) return static_cast<std::ptrdiff_t>(got);
  const DWORD error = ::GetLastError();
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
  return -1;
}

class HandleSource final : public ByteSource {
 public:
  explicit HandleSource(HANDLE handle) : handle_(handle) {}
  std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) override {
    return read_handle(handle_, buffer, capacity);
  }
  HANDLE handle() const { return handle_; }
  void set_handle(HANDLE handle) { handle_ = handle; }

 private:
  HANDLE handle_;
};

class StandardOutput final : public ByteSink {
 public:
  bool write(const char* data, std::size_t size) override {
    const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    while (size > 0) {
      const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
      DWORD done = 0;
      if (!::WriteFile(handle, data, want, &done, nullptr) || done == 0) return false;
      data += done;
      size -= done;
    }
    return true;
  }
};

class StandardInput final : public ByteSource {
 public:
  std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) override {
    return read_handle(::GetStdHandle(STD_INPUT_HANDLE), buffer, capacity);
  }
};

class WindowsPlatform final : public Platform {
 public:
  ByteSource* open_file_for_update(const char* name) override {
    wchar_t wide_name[MAX_PATH];
    if (::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, -1, wide_name, MAX_PATH) == 0) {
      return nullptr;
    }
    // Others may read and write the file while it is open, but not delete or
    // rename it. A directory fails here: it needs backup semantics to open.
    const HANDLE handle =
        ::CreateFileW(wide_name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    // A read-only file already refuses write access; this also holds where
    // that refusal is not enforced, as with a privileged emulation layer.
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
      ::CloseHandle(handle);
      return nullptr;
    }
    file_.set_handle(handle);
    return &file_;
  }

  void close_file(ByteSource* file) override {
    if (file == &file_ && file_.handle() != INVALID_HANDLE_VALUE) {
      ::CloseHandle(file_.handle());
      file_.set_handle(INVALID_HANDLE_VALUE);
    }
  }

  ByteSink& standard_output() override { return stdout_; }
  ByteSource& standard_input() override { return stdin_; }

 private:
  HandleSource file_{INVALID_HANDLE_VALUE};
  StandardOutput stdout_;
  StandardInput stdin_;
};

}  // namespace

Platform& default_platform() {
  static WindowsPlatform platform;
  return platform;
}

}  // namespace orglist
