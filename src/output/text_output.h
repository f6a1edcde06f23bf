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
        line_end_(line_end == LineEnd::kCrLf ? "\r\n" : "\n"),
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
  void end_line() { put(line_end_.data(), line_end_.size(), TextKind::kBig5); }

  // Hands everything gathered to the sink.
  void flush();

  // True once a write to the sink has failed. From then on nothing more is
  // passed to the sink; what is written is dropped.
  bool failed() const { return failed_; }

 private:
  static constexpr std::size_t kBufferBytes = 1024;
  static constexpr std::size_t kMaxRuns = 32;

  struct Run {
    std::size_t end;
    TextKind kind;
  };

  // Inlined into the listing's loop, where it runs three times a line.
  [[gnu::always_inline]] void put(const char* data, std::size_t size, TextKind kind) {
    if (size == 0) return;
    if (size <= kBufferBytes - used_ && (runs_ < kMaxRuns || joins_last_run(kind))) {
      std::memcpy(buffer_ + used_, data, size);
      used_ += size;
      mark_run(kind);
    } else {
      put_in_pieces(data, size, kind);
    }
  }
  void mark_run(TextKind kind) {
    if (runs_ > 0 && joins_last_run(kind)) {
      run_[runs_ - 1].end = used_;
    } else {
      run_[runs_++] = {used_, kind};
    }
    last_run_closed_ = false;
  }
  bool joins_last_run(TextKind kind) const {
    return !last_run_closed_ && (runs_ > 0 ? run_[runs_ - 1].kind : TextKind::kBig5) == kind;
  }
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
  const std::string_view line_end_;
  const bool terminal_;
  const bool converts_big5_;
  const bool native_utf8_;
  bool failed_ = false;
  bool last_run_closed_ = false;  // the last run takes nothing more
  std::size_t used_ = 0;
  std::size_t runs_ = 0;
  Run run_[kMaxRuns];
  char buffer_[kBufferBytes];
};

}  // namespace orglist

#endif  // ORGLIST_OUTPUT_TEXT_OUTPUT_H_
