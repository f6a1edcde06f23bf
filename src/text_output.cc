/*
 * Turns text into CR LF lines in a 256-byte buffer, which empties into the sink when it overflows
 * or is flushed.
 */
#include "text_output.h"

namespace orglist {

void TextOutput::write(std::string_view text) {
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos) {
      put(text.data(), text.size());
      return;
    }
    put(text.data(), lf);
    put("\r\n", 2);
    text.remove_prefix(lf + 1);
  }
}

void TextOutput::put_in_pieces(const char* data, std::size_t size) {
  while (size > 0) {
    if (used_ == kBufferBytes) flush();
    const std::size_t room = kBufferBytes - used_;
    const std::size_t n = size < room ? size : room;
    std::memcpy(buffer_ + used_, data, n);
    used_ += n;
    data += n;
    size -= n;
  }
}

void TextOutput::flush() {
  if (used_ > 0 && !failed_) failed_ = !sink_.write(buffer_, used_);
  // Emptied even after a failure: put_in_pieces() counts on room after a flush and would otherwise
  // loop forever with n at 0.
  used_ = 0;
}

}  // namespace orglist
