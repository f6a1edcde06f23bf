// Standard output shown on a terminal: Big5 (code page 950) text converted,
// line by line, to the character set of the user's locale with the C
// library's iconv, so that a UTF-8 terminal shows the labels and names as
// Chinese. Anything else gets the bytes as they are, unless an encoding is
// forced.
#ifndef ORGLIST_TERMINAL_POSIX_H_
#define ORGLIST_TERMINAL_POSIX_H_

#include <iconv.h>

#include <cstddef>

#include "platform.h"

namespace orglist {

class TerminalOutput final : public ByteSink {
 public:
  // Writes through `raw`, the sink of descriptor `fd`.
  TerminalOutput(ByteSink& raw, int fd) : raw_(raw), fd_(fd) {}
  ~TerminalOutput() override;
  TerminalOutput(const TerminalOutput&) = delete;
  TerminalOutput& operator=(const TerminalOutput&) = delete;

  void choose(OutputEncoding encoding) { encoding_ = encoding; }

  // The sink for standard output as chosen: this converter when text needs
  // converting, else `raw` itself, so that plain output takes no detour.
  // Decides on the first call.
  ByteSink& sink() {
    if (!decided_) decide();
    return converter_ == reinterpret_cast<iconv_t>(-1) ? raw_ : *this;
  }

  // Converts the text and hands it to `raw` in one write while it fits the
  // fixed buffer, as every line does. A character that is not Big5, or that the
  // target cannot hold, shows as one replacement character; a lone lead byte
  // is replaced by itself, so the line end after it always goes out.
  bool write(const char* data, std::size_t size) override;

 private:
  static constexpr std::size_t kOutBytes = 4096;

  void decide();

  ByteSink& raw_;
  int fd_;
  OutputEncoding encoding_ = OutputEncoding::kAuto;
  bool decided_ = false;
  iconv_t converter_ = reinterpret_cast<iconv_t>(-1);
  char replacement_[8] = "?";
  std::size_t replacement_size_ = 1;
  char out_[kOutBytes];
};

}  // namespace orglist

#endif  // ORGLIST_TERMINAL_POSIX_H_
