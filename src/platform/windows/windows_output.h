// Standard output and error on Windows, written as output_target() decides
// (encoding/encodings.h).
#ifndef ORGLIST_PLATFORM_WINDOWS_WINDOWS_OUTPUT_H_
#define ORGLIST_PLATFORM_WINDOWS_WINDOWS_OUTPUT_H_

#include <cstddef>

#include "encoding/encodings.h"
#include "io/output_buffer.h"
#include "io/text_sink.h"
#include "platform/windows/windows_io.h"

namespace orglist {

// A standard stream, written as output_target() decides once at start:
//   kBig5      Big5 runs as they are; native runs converted to code page 950,
//              where a character it lacks becomes '?';
//   kUtf8      Big5 runs converted to UTF-8; native runs as they are;
//   kTerminal  (a console) everything converted to UTF-16 and written with
//              WriteConsoleW, so it shows whatever the console's code page;
//   kLocale    the console's output code page, or the ANSI code page where
//              the program has no console: UTF-8 for 65001, kBig5 for 950 and
//              for a code page that cannot hold Chinese; any other, such as
//              936, gets everything converted to it, '?' for what it lacks.
// A Big5 pair that code page 950 does not map, and a lone lead byte, become
// one U+FFFD each, and the line end after a lone lead byte still goes out.
// Text that needs no conversion goes out in one write; converted text in one
// write while it fits the fixed buffers, as every line of the listing does.
// Native text here is always UTF-8 (see command_line).
class StandardStream final : public TextSink {
 public:
  explicit StandardStream(DWORD which)
      : which_(which), wide_(ConsoleWriter{&handle_}), bytes_(HandleWriter{&handle_}) {
    start(OutputEncoding::kAuto, StreamText::kListing);
  }
  StandardStream(const StandardStream&) = delete;
  StandardStream& operator=(const StandardStream&) = delete;

  // Decides how the stream, which carries `text`, is written.
  void start(OutputEncoding encoding, StreamText text);

  // From now on nothing is written, and every write counts as done.
  void silence() { silenced_ = true; }

  bool is_terminal() const override { return console_; }
  bool native_is_utf8() const override { return true; }
  bool converts_big5() const override { return target_ != OutputTarget::kBig5; }
  bool carries_unicode() const override { return target_ != OutputTarget::kBig5; }

  bool write(const TextRun* runs, std::size_t count) override;

 private:
  static constexpr std::size_t kWideChars = 1024;
  // Room for kWideChars units in UTF-8 (three bytes at most each).
  static constexpr std::size_t kBytes = 3 * kWideChars;

  struct ConsoleWriter {
    const HANDLE* handle;
    bool operator()(const wchar_t* text, std::size_t count) const {
      return write_console(*handle, text, count);
    }
  };
  struct HandleWriter {
    const HANDLE* handle;
    bool operator()(const char* data, std::size_t size) const {
      return write_handle(*handle, data, size);
    }
  };

  bool passes_as_is(const TextRun* runs, std::size_t count) const;

  bool add(const TextRun& run);

  // Adds the `count` units at `wide` as UTF-8.
  bool add_utf8(const wchar_t* wide, std::size_t count);

  // Adds the `count` units at `wide` in code_page_.
  bool add_code_page(const wchar_t* wide, std::size_t count);

  // Adds the `count` units at `wide` in code page 950, with the program's
  // table. A character that 950 lacks becomes one '?', and so does one
  // outside the Basic Multilingual Plane, which 950 never has, rather than
  // two, one for each of its surrogates.
  bool add_big5(const wchar_t* wide, std::size_t count);

  const DWORD which_;
  HANDLE handle_ = nullptr;
  OutputTarget target_ = OutputTarget::kBig5;
  UINT code_page_ = 0;  // for kLocale
  bool console_ = false;
  bool silenced_ = false;
  OutputBuffer<wchar_t, kWideChars, ConsoleWriter> wide_;  // for a console
  OutputBuffer<char, kBytes, HandleWriter> bytes_;         // for anything else
};

}  // namespace orglist

#endif  // ORGLIST_PLATFORM_WINDOWS_WINDOWS_OUTPUT_H_
