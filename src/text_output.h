// Standard output written as text: every LF goes out as CR LF, on every
// platform. Bytes are gathered in a fixed buffer and handed to the sink on
// flush(), so a line that is flushed goes out in one write.
#ifndef ORGLIST_TEXT_OUTPUT_H_
#define ORGLIST_TEXT_OUTPUT_H_

#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform.h"

namespace orglist {

class TextOutput {
 public:
  explicit TextOutput(ByteSink& sink) : sink_(sink) {}

  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  // Adds `text`, LF translated to CR LF. A text too large for the buffer is
  // passed on in pieces as the buffer fills.
  void write(std::string_view text);

  // Adds `text`, which holds no LF, as it is: the quick way for the parts of
  // a line.
  void write_plain(std::string_view text) { put(text.data(), text.size()); }

  // Adds a line end, CR LF.
  void end_line() { put("\r\n", 2); }

  // Hands everything gathered to the sink.
  void flush();

  // True once a write to the sink has failed. From then on nothing more is
  // passed to the sink; what is written is dropped.
  bool failed() const { return failed_; }

 private:
  static constexpr std::size_t kBufferBytes = 256;

  void put(const char* data, std::size_t size) {
    if (size <= kBufferBytes - used_) {
      std::memcpy(buffer_ + used_, data, size);
      used_ += size;
    } else {
      put_in_pieces(data, size);
    }
  }
  void put_in_pieces(const char* data, std::size_t size);

  ByteSink& sink_;
  bool failed_ = false;
  std::size_t used_ = 0;
  char buffer_[kBufferBytes];
};

}  // namespace orglist

#endif  // ORGLIST_TEXT_OUTPUT_H_
