#include "platform/windows/windows_io.h"

namespace orglist {

bool is_valid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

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

bool write_console(HANDLE handle, const wchar_t* text, std::size_t count) {
  while (count > 0) {
    DWORD done = 0;
    if (!::WriteConsoleW(handle, text, static_cast<DWORD>(count), &done, nullptr) || done == 0) {
      return false;
    }
    text += done;
    count -= done;
  }
  return true;
}

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return is_valid(handle) && ::GetConsoleMode(handle, &mode) != 0;
}

}  // namespace orglist
