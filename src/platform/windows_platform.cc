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
#define WIN32_LEAN_AND_MEAN
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0602  // FILE_ID_INFO; older systems fall back at run time
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <optional>

#include "big5.h"
#include "cp950.h"
#include "platform.h"

namespace orglist {
namespace {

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

bool is_ascii(const char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (static_cast<unsigned char>(data[i]) >= 0x80) return false;
  }
  return true;
}

// Converts Big5 bytes at `text` to UTF-16, as many as fit in `out`
// (`capacity` >= 1), with the program's code page 950 (cp950.h), the same
// table on every system. Returns how many input bytes were taken and sets
// `produced`. A pair that code page 950 does not map becomes one U+FFFD; a
// lone lead byte is replaced alone, so a line end behind it survives.
std::size_t big5_to_utf16(const char* text, std::size_t size, wchar_t* out, std::size_t capacity,
                          std::size_t& produced) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  std::size_t in = 0;
  produced = 0;
  // Code page 950 maps every character into the Basic Multilingual Plane: one
  // UTF-16 unit each.
  while (in < size && produced < capacity) {
    const cp950::Decoded d = cp950::decode(bytes + in, size - in);
    out[produced++] = static_cast<wchar_t>(d.code);
    in += d.size;
  }
  return in;
}

// The longest front of the `size` UTF-8 bytes at `text`, at most `room` (>= 4)
// bytes, that does not end inside a character.
std::size_t utf8_front(const char* text, std::size_t size, std::size_t room) {
  if (size <= room) return size;
  std::size_t fits = room;
  for (int back = 0; back < 3 && (static_cast<unsigned char>(text[fits]) & 0xC0) == 0x80; ++back) {
    --fits;
  }
  return fits;
}

// Converts UTF-8 bytes at `text` to UTF-16, as many as fit in `out`
// (`capacity` >= 4). Returns how many input bytes were taken and sets
// `produced`. UTF-16 never takes more units than UTF-8 takes bytes, nor does
// a byte that is not UTF-8, which becomes one U+FFFD.
std::size_t utf8_to_utf16(const char* text, std::size_t size, wchar_t* out, std::size_t capacity,
                          std::size_t& produced) {
  const std::size_t take = utf8_front(text, size, capacity);
  const int n = take == 0 ? 0
                          : ::MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(take), out,
                                                  static_cast<int>(capacity));
  produced = n > 0 ? static_cast<std::size_t>(n) : 0;
  return take;
}

// A standard stream, written as output_target.h decides once at start:
//   kBig5      Big5 runs as they are; native runs converted to code page 950,
//              where a character it lacks becomes '?';
//   kUtf8      Big5 runs converted to UTF-8; native runs as they are;
//   kTerminal  (a console) everything converted to UTF-16 and written with
//              WriteConsoleW, so it shows whatever the console's code page.
// A Big5 pair that code page 950 does not map, and a lone lead byte, become
// one U+FFFD each, and the line end after a lone lead byte still goes out.
// Text that needs no conversion goes out in one write; converted text in one
// write while it fits the fixed buffers, as every line of the listing does.
// Native text here is always UTF-8 (see command_line).
class StandardStream final : public TextSink {
 public:
  explicit StandardStream(DWORD which) : which_(which) { start(OutputEncoding::kAuto); }
  StandardStream(const StandardStream&) = delete;
  StandardStream& operator=(const StandardStream&) = delete;

  void start(OutputEncoding encoding) {
    handle_ = ::GetStdHandle(which_);
    console_ = is_console(handle_);
    target_ = output_target(encoding, console_);
  }

  // From now on nothing is written, and every write counts as done.
  void silence() { silenced_ = true; }

  bool is_terminal() const override { return console_; }
  bool native_is_utf8() const override { return true; }
  bool converts_big5() const override { return target_ != OutputTarget::kBig5; }

  bool write(const TextRun* runs, std::size_t count) override {
    if (silenced_ || count == 0) return true;
    if (!is_valid(handle_)) return false;
    if (passes_as_is(runs, count)) {
      // The runs lie back to back: the whole text in one write.
      const TextRun& last = runs[count - 1];
      return write_handle(handle_, runs[0].data, last.data + last.size - runs[0].data);
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (!add(runs[i])) {
        wide_used_ = bytes_used_ = 0;
        return false;
      }
    }
    return target_ == OutputTarget::kTerminal ? hand_on_wide() : hand_on_bytes();
  }

 private:
  static constexpr std::size_t kWideChars = 1024;
  // Room for kWideChars units in UTF-8 (three bytes at most each).
  static constexpr std::size_t kBytes = 3 * kWideChars;

  bool passes_as_is(const TextRun* runs, std::size_t count) const {
    if (target_ == OutputTarget::kTerminal) return false;
    const TextKind converted = target_ == OutputTarget::kBig5 ? TextKind::kNative : TextKind::kBig5;
    for (std::size_t i = 0; i < count; ++i) {
      if (runs[i].kind == converted && !is_ascii(runs[i].data, runs[i].size)) return false;
    }
    return true;
  }

  bool add(const TextRun& run) {
    const char* data = run.data;
    std::size_t size = run.size;
    const bool big5 = run.kind == TextKind::kBig5;
    if (target_ == OutputTarget::kTerminal) {
      while (size > 0) {
        if (kWideChars - wide_used_ < 4 && !hand_on_wide()) return false;
        std::size_t produced = 0;
        const std::size_t room = kWideChars - wide_used_;
        const std::size_t taken =
            big5 ? big5_to_utf16(data, size, wide_ + wide_used_, room, produced)
                 : utf8_to_utf16(data, size, wide_ + wide_used_, room, produced);
        wide_used_ += produced;
        data += taken;
        size -= taken;
      }
      return true;
    }
    if (big5 == (target_ == OutputTarget::kBig5)) return copy(data, size);
    while (size > 0) {
      std::size_t produced = 0;
      const std::size_t taken = big5 ? big5_to_utf16(data, size, wide_, kWideChars, produced)
                                     : utf8_to_utf16(data, size, wide_, kWideChars, produced);
      if (!(big5 ? add_utf8(produced) : add_big5(produced))) return false;
      data += taken;
      size -= taken;
    }
    return true;
  }

  // Adds the first `count` units of wide_ as UTF-8.
  bool add_utf8(std::size_t count) {
    if (kBytes - bytes_used_ < 3 * count && !hand_on_bytes()) return false;
    const int n = count == 0 ? 0
                             : ::WideCharToMultiByte(
                                   CP_UTF8, 0, wide_, static_cast<int>(count), bytes_ + bytes_used_,
                                   static_cast<int>(kBytes - bytes_used_), nullptr, nullptr);
    if (n < 0 || (n == 0 && count > 0)) return false;
    bytes_used_ += static_cast<std::size_t>(n);
    return true;
  }

  // Adds the first `count` units of wide_ in code page 950, with the
  // program's table. A character that 950 lacks becomes one '?', and so does
  // one outside the Basic Multilingual Plane, which 950 never has, rather
  // than two, one for each of its surrogates.
  bool add_big5(std::size_t count) {
    if (kBytes - bytes_used_ < 2 * count && !hand_on_bytes()) return false;
    for (std::size_t i = 0; i < count; ++i) {
      const char32_t code = static_cast<char16_t>(wide_[i]);
      const bool pair = i + 1 < count && code >= 0xD800 && code <= 0xDBFF &&
                        wide_[i + 1] >= 0xDC00 && wide_[i + 1] <= 0xDFFF;
      if (pair) ++i;
      if (code <= 0x80) {
        bytes_[bytes_used_++] = static_cast<char>(code);
      } else if (const std::uint16_t big5 = cp950::pair_for(code); big5 != 0) {
        bytes_[bytes_used_++] = static_cast<char>(big5 >> 8);
        bytes_[bytes_used_++] = static_cast<char>(big5 & 0xFF);
      } else {
        bytes_[bytes_used_++] = '?';
      }
    }
    return true;
  }

  bool copy(const char* data, std::size_t size) {
    while (size > 0) {
      if (bytes_used_ == kBytes && !hand_on_bytes()) return false;
      const std::size_t n = size < kBytes - bytes_used_ ? size : kBytes - bytes_used_;
      std::memcpy(bytes_ + bytes_used_, data, n);
      bytes_used_ += n;
      data += n;
      size -= n;
    }
    return true;
  }

  bool hand_on_wide() {
    const bool ok = write_console(handle_, wide_, wide_used_);
    wide_used_ = 0;
    return ok;
  }

  bool hand_on_bytes() {
    const bool ok = write_handle(handle_, bytes_, bytes_used_);
    bytes_used_ = 0;
    return ok;
  }

  const DWORD which_;
  HANDLE handle_ = nullptr;
  OutputTarget target_ = OutputTarget::kBig5;
  bool console_ = false;
  bool silenced_ = false;
  std::size_t wide_used_ = 0;
  std::size_t bytes_used_ = 0;
  wchar_t wide_[kWideChars];
  char bytes_[kBytes];
};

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

// The system's description of `error`, in UTF-8 as every message's text is
// before it is written, cut to whole characters.
OpenResult failure_described(DWORD error) {
  wchar_t wide[256] = L"";
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       0, wide, sizeof wide / sizeof wide[0], nullptr);
  char text[768] = "";
  const int n = length == 0 ? 0
                            : ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length),
                                                    text, sizeof text - 1, nullptr, nullptr);
  // Kept to 127 bytes, without a character cut in two; the system's text
  // ends in a line end of its own, which goes too.
  std::size_t whole = n > 0 ? static_cast<std::size_t>(n) : 0;
  if (whole > 127) {
    whole = 127;
    while (whole > 0 && (static_cast<unsigned char>(text[whole]) & 0xC0) == 0x80) --whole;
  }
  while (whole > 0 &&
         (text[whole - 1] == '\r' || text[whole - 1] == '\n' || text[whole - 1] == ' ')) {
    --whole;
  }
  text[whole] = '\0';
  return OpenResult::failed(OpenFailure::kOther, text);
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
    default:
      return failure_described(error);
  }
}

bool starts_with(const wchar_t* text, const wchar_t* front) {
  return std::wcsncmp(text, front, std::wcslen(front)) == 0;
}

// A file name in UTF-16, as the system opens it. A name whose full path would
// not fit MAX_PATH is made absolute and given the prefix that lifts the
// limit (\\?\, or \\?\UNC\ for a share); a name that has the prefix already
// is used as it is, and so is one that leads to a device (\\.\).
class WideName {
 public:
  explicit WideName(const char* utf8) {
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
    if (size <= 0) return;
    text_ = std::make_unique<wchar_t[]>(static_cast<std::size_t>(size));
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, text_.get(), size);
    if (starts_with(text_.get(), L"\\\\?\\")) return;
    // With the buffer too small, the size needed, its end included.
    wchar_t probe[MAX_PATH];
    const DWORD needed = ::GetFullPathNameW(text_.get(), MAX_PATH, probe, nullptr);
    if (needed < MAX_PATH) return;
    auto full = std::make_unique<wchar_t[]>(needed);
    const DWORD length = ::GetFullPathNameW(text_.get(), needed, full.get(), nullptr);
    if (length == 0 || length >= needed || starts_with(full.get(), L"\\\\.\\")) return;
    const bool unc = starts_with(full.get(), L"\\\\");
    const wchar_t* prefix = unc ? L"\\\\?\\UNC" : L"\\\\?\\";
    const wchar_t* rest = unc ? full.get() + 1 : full.get();  // \server\share\...
    const std::size_t prefix_length = std::wcslen(prefix);
    const std::size_t rest_length = std::wcslen(rest);
    text_ = std::make_unique<wchar_t[]>(prefix_length + rest_length + 1);
    std::wmemcpy(text_.get(), prefix, prefix_length);
    std::wmemcpy(text_.get() + prefix_length, rest, rest_length + 1);
  }

  // Null when the name is not UTF-8, which no word of the command line is.
  const wchar_t* get() const { return text_.get(); }

 private:
  std::unique_ptr<wchar_t[]> text_;
};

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

  OpenResult open_for_update(const char* name) override {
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

  void start_output(OutputEncoding encoding) override {
    stdout_.start(encoding);
    stderr_.start(encoding);
  }
  TextSink& standard_output() override { return stdout_; }
  TextSink& standard_error() override { return stderr_; }
  ByteSource& standard_input() override { return stdin_; }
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
