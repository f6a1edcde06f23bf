#include "format/format_output.h"

#include <cstring>

namespace orglist {

void FormatOutput::flush() {
  if (used_ > 0 && !failed_) {
    // Passed on as it is: the stream was started not to convert.
    const TextRun run{buffer_, used_, TextKind::kBig5};
    failed_ = !sink_.write(&run, 1);
  }
  used_ = 0;
}

void FormatOutput::write_in_pieces(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == kBufferBytes) flush();
    const std::size_t n = bytes.size() < kBufferBytes - used_ ? bytes.size() : kBufferBytes - used_;
    std::memcpy(buffer_ + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
  }
}

}  // namespace orglist
