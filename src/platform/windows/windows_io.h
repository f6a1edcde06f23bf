// Handles on Windows: reading and writing them to the end of what was asked,
// and telling a console apart. Every Windows file of the program includes
// windows.h through here, with the same settings.
#ifndef ORGLIST_PLATFORM_WINDOWS_WINDOWS_IO_H_
#define ORGLIST_PLATFORM_WINDOWS_WINDOWS_IO_H_

#define WIN32_LEAN_AND_MEAN
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0602  // FILE_ID_INFO; older systems fall back at run time
#endif
#include <windows.h>

#include <cstddef>
#include <memory>

namespace orglist {

bool is_valid(HANDLE handle);

// Whether `handle` is a console.
bool is_console(HANDLE handle);

// Reads at most `capacity` bytes: how many were read, 0 at the end of the
// data, -1 when the read failed. Reads that end because the writer has gone,
// or at the end of a file, are the end of the data rather than an error.
std::ptrdiff_t read_handle(HANDLE handle, unsigned char* buffer, std::size_t capacity);

// Writes all `size` bytes, or all `count` UTF-16 units to a console; false
// when not all of them could be written.
bool write_handle(HANDLE handle, const char* data, std::size_t size);
bool write_console(HANDLE handle, const wchar_t* text, std::size_t count);

// The system's description of `error` in UTF-8, cut to whole characters and
// without the line end the system ends it with.
void describe_error(DWORD error, char (&text)[128]);

// A file name in UTF-16, as the system opens it. A name whose full path would
// not fit MAX_PATH is made absolute and given the prefix that lifts the
// limit (\\?\, or \\?\UNC\ for a share); a name that has the prefix already
// is used as it is, and so is one that leads to a device (\\.\).
class WideName {
 public:
  explicit WideName(const char* utf8);

  // Null when the name is not UTF-8, which no word of the command line is.
  const wchar_t* get() const { return text_.get(); }

 private:
  std::unique_ptr<wchar_t[]> text_;
};

}  // namespace orglist

#endif  // ORGLIST_PLATFORM_WINDOWS_WINDOWS_IO_H_
