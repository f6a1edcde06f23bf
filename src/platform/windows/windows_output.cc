#include "platform/windows/windows_output.h"

#include <cstdint>
#include <cstring>

#include "encoding/cp950.h"
#include "encoding/utf8.h"

namespace orglist {
namespace {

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
    const cp950::Character d = cp950::decode(bytes + in, size - in);
    out[produced++] = static_cast<wchar_t>(d.code);
    in += d.size;
  }
  return in;
}

// Converts UTF-8 bytes at `text` to UTF-16, as many as fit in `out`
// (`capacity` >= 4). Returns how many input bytes were taken and sets
// `produced`. UTF-16 never takes more units than UTF-8 takes bytes, nor does
// a byte that is not UTF-8, which becomes one U+FFFD.
std::size_t utf8_to_utf16(const char* text, std::size_t size, wchar_t* out, std::size_t capacity,
                          std::size_t& produced) {
  const std::size_t take = utf8_front(reinterpret_cast<const unsigned char*>(text), size, capacity);
  const int n = take == 0 ? 0
                          : ::MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(take), out,
                                                  static_cast<int>(capacity));
  produced = n > 0 ? static_cast<std::size_t>(n) : 0;
  return take;
}

// Whether `code_page` holds Chinese: a code page such as 1252 cannot, and
// the Big5 bytes are then better left as they are. A code page that takes
// no flags (GB18030, the ISO-2022 ones) holds it whenever it converts at all.
bool holds_chinese(UINT code_page) {
  const wchar_t probe[] = L"\u5B78\u6821";  // 學校
  char out[16];
  BOOL lacking = FALSE;
  const int n = ::WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, probe, 2, out, sizeof out,
                                      nullptr, &lacking);
  if (n > 0) return !lacking;
  return ::WideCharToMultiByte(code_page, 0, probe, 2, out, sizeof out, nullptr, nullptr) > 0;
}

}  // namespace

void StandardStream::start(OutputEncoding encoding, StreamText text) {
  handle_ = ::GetStdHandle(which_);
  console_ = is_console(handle_);
  target_ = output_target(encoding, console_, text);
  if (target_ != OutputTarget::kLocale) return;
  // The console's code page is what a command prompt's own redirected
  // output is written in; without a console, the system's ANSI code page.
  code_page_ = ::GetConsoleOutputCP();
  if (code_page_ == 0) code_page_ = ::GetACP();
  if (code_page_ == CP_UTF8) {
    target_ = OutputTarget::kUtf8;
  } else if (code_page_ == 950 || !holds_chinese(code_page_)) {
    target_ = OutputTarget::kBig5;
  }
}

bool StandardStream::write(const TextRun* runs, std::size_t count) {
  if (silenced_ || count == 0) return true;
  if (!is_valid(handle_)) return false;
  if (passes_as_is(runs, count)) {
    // The runs lie back to back: the whole text in one write.
    const TextRun& last = runs[count - 1];
    return write_handle(handle_, runs[0].data, last.data + last.size - runs[0].data);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!add(runs[i])) {
      wide_.clear();
      bytes_.clear();
      return false;
    }
  }
  return target_ == OutputTarget::kTerminal ? wide_.hand_on() : bytes_.hand_on();
}

bool StandardStream::passes_as_is(const TextRun* runs, std::size_t count) const {
  if (target_ == OutputTarget::kTerminal) return false;
  // ASCII is the same in every code page; in kLocale both kinds are converted.
  const bool locale = target_ == OutputTarget::kLocale;
  const TextKind converted = target_ == OutputTarget::kBig5 ? TextKind::kNative : TextKind::kBig5;
  for (std::size_t i = 0; i < count; ++i) {
    if ((locale || runs[i].kind == converted) && !is_ascii(runs[i].data, runs[i].size)) {
      return false;
    }
  }
  return true;
}

bool StandardStream::add(const TextRun& run) {
  const char* data = run.data;
  std::size_t size = run.size;
  const bool big5 = run.kind == TextKind::kBig5;
  if (target_ == OutputTarget::kTerminal) {
    while (size > 0) {
      if (!wide_.make_room(4)) return false;
      std::size_t produced = 0;
      const std::size_t taken =
          big5 ? big5_to_utf16(data, size, wide_.free_space(), wide_.room(), produced)
               : utf8_to_utf16(data, size, wide_.free_space(), wide_.room(), produced);
      wide_.added(produced);
      data += taken;
      size -= taken;
    }
    return true;
  }
  const bool locale = target_ == OutputTarget::kLocale;
  if (!locale && big5 == (target_ == OutputTarget::kBig5)) return bytes_.append(data, size);
  // A code page may take four bytes a unit (GB18030): pieces that fit.
  const std::size_t piece = locale ? kBytes / 4 : kWideChars;
  wchar_t wide[kWideChars];
  while (size > 0) {
    std::size_t produced = 0;
    const std::size_t taken = big5 ? big5_to_utf16(data, size, wide, piece, produced)
                                   : utf8_to_utf16(data, size, wide, piece, produced);
    const bool added = locale ? add_code_page(wide, produced)
                       : big5 ? add_utf8(wide, produced)
                              : add_big5(wide, produced);
    if (!added) return false;
    data += taken;
    size -= taken;
  }
  return true;
}

bool StandardStream::add_code_page(const wchar_t* wide, std::size_t count) {
  if (count == 0) return true;
  if (!bytes_.make_room(4 * count)) return false;
  const int n =
      ::WideCharToMultiByte(code_page_, 0, wide, static_cast<int>(count), bytes_.free_space(),
                            static_cast<int>(bytes_.room()), nullptr, nullptr);
  if (n <= 0) return false;
  bytes_.added(static_cast<std::size_t>(n));
  return true;
}

bool StandardStream::add_utf8(const wchar_t* wide, std::size_t count) {
  if (count == 0) return true;
  if (!bytes_.make_room(3 * count)) return false;
  const int n =
      ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(count), bytes_.free_space(),
                            static_cast<int>(bytes_.room()), nullptr, nullptr);
  if (n <= 0) return false;
  bytes_.added(static_cast<std::size_t>(n));
  return true;
}

bool StandardStream::add_big5(const wchar_t* wide, std::size_t count) {
  if (!bytes_.make_room(2 * count)) return false;
  char* out = bytes_.free_space();
  std::size_t used = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t code = static_cast<char16_t>(wide[i]);
    const bool pair = i + 1 < count && code >= 0xD800 && code <= 0xDBFF && wide[i + 1] >= 0xDC00 &&
                      wide[i + 1] <= 0xDFFF;
    if (pair) ++i;
    if (code <= 0x80) {
      out[used++] = static_cast<char>(code);
    } else if (const std::uint16_t big5 = cp950::pair_for(code); big5 != 0) {
      out[used++] = static_cast<char>(big5 >> 8);
      out[used++] = static_cast<char>(big5 & 0xFF);
    } else {
      out[used++] = '?';
    }
  }
  bytes_.added(used);
  return true;
}

}  // namespace orglist
