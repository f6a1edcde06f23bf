// Standard output and error on Windows, written as output_target.h decides.
#ifndef ORGLIST_PLATFORM_WINDOWS_WINDOWS_OUTPUT_H_
#define ORGLIST_PLATFORM_WINDOWS_WINDOWS_OUTPUT_H_

#include <cstddef>

#include "encoding/encodings.h"
#include "io/text_sink.h"
#include "platform/windows/windows_io.h"

namespace orglist {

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
  bool carries_unicode() const override { return target_ != OutputTarget::kBig5; }

  bool write(const TextRun* runs, std::size_t count) override;

 private:
  static constexpr std::size_t kWideChars = 1024;
  // Room for kWideChars units in UTF-8 (three bytes at most each).
  static constexpr std::size_t kBytes = 3 * kWideChars;

  bool passes_as_is(const TextRun* runs, std::size_t count) const;

  bool add(const TextRun& run);

  // Adds the first `count` units of wide_ as UTF-8.
  bool add_utf8(std::size_t count);

  // Adds the first `count` units of wide_ in code page 950, with the
  // program's table. A character that 950 lacks becomes one '?', and so does
  // one outside the Basic Multilingual Plane, which 950 never has, rather
  // than two, one for each of its surrogates.
  bool add_big5(std::size_t count);

  bool copy(const char* data, std::size_t size);

  bool hand_on_wide();

  bool hand_on_bytes();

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

}  // namespace orglist

#endif  // ORGLIST_PLATFORM_WINDOWS_WINDOWS_OUTPUT_H_
