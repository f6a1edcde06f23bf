// Text written to standard output or standard error. Every line end on
// standard output goes out as CR LF, on every platform; standard error ends
// its lines with LF alone. Text is gathered in a fixed buffer and handed
// to the sink on flush(), so a line that is flushed goes out in one write.
//
// On a terminal or console, control characters of the data and of names the
// system gave are shown spelled out (shown_text.h); elsewhere every byte goes
// out as it is.
#ifndef ORGLIST_OUTPUT_TEXT_OUTPUT_H_
#define ORGLIST_OUTPUT_TEXT_OUTPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "io/text_sink.h"

namespace orglist {

enum class LineEnd { kCrLf, kLf };

class TextOutput {
 public:
  explicit TextOutput(TextSink& sink, LineEnd line_end = LineEnd::kCrLf)
      : sink_(sink),
        crlf_(line_end == LineEnd::kCrLf),
        terminal_(sink.is_terminal()),
        converts_big5_(sink.converts_big5()),
        native_utf8_(sink.native_is_utf8()) {}

  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  // Adds the program's own Big5 text; each LF becomes a line end.
  void write(std::string_view text);

  // Adds the program's own Big5 text, which holds no LF, as it is: the quick
  // way for a label.
  void write_plain(std::string_view text) { put(text.data(), text.size(), TextKind::kBig5); }

  // Adds bytes read from the organisation file, taken as Big5.
  void write_data(std::string_view bytes) {
    if (terminal_) {
      write_shown(bytes, TextKind::kBig5);
    } else if (converts_big5_) {
      put_data(bytes.data(), bytes.size());
    } else {
      put(bytes.data(), bytes.size(), TextKind::kBig5);
    }
  }

  // Adds bytes the system gave, such as a file name or a command-line word:
  // written in the system's own character set, never taken as Big5.
  void write_native(std::string_view bytes) {
    if (terminal_) {
      write_shown(bytes, TextKind::kNative);
    } else {
      put(bytes.data(), bytes.size(), TextKind::kNative);
    }
  }

  // Adds bytes of the file with their control characters spelled out
  // wherever the output goes: for quoting data in a message.
  void write_spelled_out(std::string_view bytes) { write_shown(bytes, TextKind::kBig5); }

  // Adds UTF-8 text of the program's own, such as a translated message, as
  // Big5: each LF becomes a line end, and a character that code page 950
  // lacks becomes "?".
  void write_utf8(std::string_view text);

  // Adds `number` in decimal.
  void write_number(std::int64_t number);

  // Adds a line end.
  void end_line() {
    // Each of a constant size: a few moves, not a call.
    if (crlf_) {
      put("\r\n", 2, TextKind::kBig5);
    } else {
      put("\n", 1, TextKind::kBig5);
    }
  }

  // Whether the file's Big5 goes out exactly as it is: not to a terminal,
  // which must see control characters spelled out, nor converted.
  bool writes_data_as_is() const { return !terminal_ && !converts_big5_; }

  // The line end, as end_line() writes it.
  std::string_view line_end() const { return crlf_ ? "\r\n" : "\n"; }

  // For a loop that writes whole lines of Big5 on a stream that writes data
  // as it is (writes_data_as_is): hands on what was gathered, and gives the
  // way to write a line in one write: the sink's direct one, or one through
  // this output. A line that could not be written must be told with
  // line_failed(); nothing else may be written meanwhile.
  DirectWrite line_writer();
  void line_failed() { failed_ = true; }

  // Whether UTF-8 written with write_native() shows as the characters it
  // holds, any of them (TextSink::carries_unicode).
  bool carries_unicode() const { return sink_.carries_unicode(); }

  // Hands everything gathered to the sink.
  void flush() {
    if (used_ > 0 && !failed_) {
      close_run();
      failed_ = !sink_.write(runs_, closed_);
    }
    used_ = run_start_ = closed_ = 0;
  }

  // True once a write to the sink has failed. From then on nothing more is
  // passed to the sink; what is written is dropped.
  bool failed() const { return failed_; }

 private:
  static constexpr std::size_t kBufferBytes = 1024;
  static constexpr std::size_t kMaxRuns = 32;

  // Adds bytes of one kind. The text gathered is one open run, of kind_,
  // behind the runs closed before it; bytes of the open run's kind that fit
  // are only copied, as all of a listing line's are. Inlined into the
  // listing's loop, where it runs three times a line.
  [[gnu::always_inline]] void put(const char* data, std::size_t size, TextKind kind) {
    // 0 < size <= room, with one comparison: an empty text takes the slow way.
    if (kind == kind_ && size - 1 < kBufferBytes - used_) [[likely]] {
      std::memcpy(buffer_ + used_, data, size);
      used_ += size;
    } else {
      put_in_pieces(data, size, kind);
    }
  }
  // Ends the open run where the text ends, if it holds anything; what comes
  // next, of whatever kind, starts a run of its own. The caller sees to it
  // that a run is free for it.
  void close_run() {
    if (used_ == run_start_) return;
    runs_[closed_++] = {buffer_ + run_start_, used_ - run_start_, kind_};
    run_start_ = used_;
  }
  // Closes the open run, first handing everything on if no run is left for
  // the one after it.
  void end_run();
  // Adds bytes of the file as Big5. When they end in a lead byte without its
  // second byte and the sink converts Big5, their run ends with them: a sink
  // reads each run on its own, so the lone byte is shown as one bad character
  // and never takes the first byte of what follows (the backslash of a
  // spelled-out control character, a quote) for its second. Where Big5 goes
  // out as it is, as a listing's does, there is nothing to look at.
  void put_data(const char* data, std::size_t size);
  void put_in_pieces(const char* data, std::size_t size, TextKind kind);
  void write_shown(std::string_view bytes, TextKind kind);

  TextSink& sink_;
  const bool crlf_;
  const bool terminal_;
  const bool converts_big5_;
  const bool native_utf8_;
  bool failed_ = false;
  TextKind kind_ = TextKind::kBig5;  // the kind of the open run
  std::size_t used_ = 0;
  std::size_t run_start_ = 0;  // where the open run starts
  std::size_t closed_ = 0;     // how many runs are closed, at most kMaxRuns - 1
  TextRun runs_[kMaxRuns];
  char buffer_[kBufferBytes];
};

}  // namespace orglist

#endif  // ORGLIST_OUTPUT_TEXT_OUTPUT_H_
