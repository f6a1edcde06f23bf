/*
 * Wraps Win32 handle, console, error-text and file-name calls so callers get plain results. The
 * read and write functions check the handle first, and the write loops advance past whatever each
 * call accepted until nothing is left. Error text and names cross between UTF-16 and UTF-8 here,
 * and WideName settles its final form once, in its constructor.
 */
#include "platform/windows/windows_io.h"

#include <cwchar>

#include "encoding/utf8.h"

namespace orglist {

bool is_valid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

std::ptrdiff_t read_handle(HANDLE handle, unsigned char* buffer, std::size_t capacity) {
  if (!is_valid(handle)) return -1;
  // ReadFile takes a 32-bit count. Without the cap, a capacity of 4 GiB would be cast to 0, and
  // the empty read would pass for the end of the data.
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
    // A call that succeeds but takes nothing counts as failure, or the loop would never end.
    // Earlier pieces may already be written when this returns false.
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
  // GetConsoleMode succeeds only on a console handle, so its success is the test and the mode
  // itself is unused.
  return is_valid(handle) && ::GetConsoleMode(handle, &mode) != 0;
}

void describe_error(DWORD error, char (&text)[128]) {
  wchar_t wide[256] = L"";
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       0, wide, sizeof wide / sizeof wide[0], nullptr);
  // Holds the longest message: 255 units at three bytes each are 765.
  char utf8[768] = "";
  const int n = length == 0 ? 0
                            : ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length),
                                                    utf8, sizeof utf8 - 1, nullptr, nullptr);
  // Kept to 127 bytes, without a character cut in two; the system's text
  // ends in a line end of its own, which goes too.
  std::size_t whole = n > 0 ? static_cast<std::size_t>(n) : 0;
  whole = utf8_front(reinterpret_cast<const unsigned char*>(utf8), whole, sizeof text - 1);
  while (whole > 0 &&
         (utf8[whole - 1] == '\r' || utf8[whole - 1] == '\n' || utf8[whole - 1] == ' ')) {
    --whole;
  }
  for (std::size_t i = 0; i < whole; ++i) text[i] = utf8[i];
  text[whole] = '\0';
}

namespace {

bool starts_with(const wchar_t* text, const wchar_t* front) {
  return std::wcsncmp(text, front, std::wcslen(front)) == 0;
}

}  // namespace

WideName::WideName(const char* utf8) {
  // The length -1 makes the size include the terminator. On invalid UTF-8 it is 0 and text_ stays
  // null.
  const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
  if (size <= 0) return;
  text_ = std::make_unique<wchar_t[]>(static_cast<std::size_t>(size));
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, text_.get(), size);
  if (starts_with(text_.get(), L"\\\\?\\")) return;
  // With the buffer too small, the size needed, its end included.
  wchar_t probe[MAX_PATH];
  const DWORD needed = ::GetFullPathNameW(text_.get(), MAX_PATH, probe, nullptr);
  // Also taken when the call fails and gives 0: the name then stays as converted.
  if (needed < MAX_PATH) return;
  auto full = std::make_unique<wchar_t[]>(needed);
  const DWORD length = ::GetFullPathNameW(text_.get(), needed, full.get(), nullptr);
  if (length == 0 || length >= needed || starts_with(full.get(), L"\\\\.\\")) return;
  const bool unc = starts_with(full.get(), L"\\\\");
  const wchar_t* prefix = unc ? L"\\\\?\\UNC" : L"\\\\?\\";
  // C:\a.txt becomes \\?\C:\a.txt. For \\server\share\a.txt one leading backslash is dropped,
  // giving \\?\UNC\server\share\a.txt.
  const wchar_t* rest = unc ? full.get() + 1 : full.get();  // \server\share\...
  const std::size_t prefix_length = std::wcslen(prefix);
  const std::size_t rest_length = std::wcslen(rest);
  text_ = std::make_unique<wchar_t[]>(prefix_length + rest_length + 1);
  std::wmemcpy(text_.get(), prefix, prefix_length);
  // The extra unit copies the terminator.
  std::wmemcpy(text_.get() + prefix_length, rest, rest_length + 1);
}

}  // namespace orglist
