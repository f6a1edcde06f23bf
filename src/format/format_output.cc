#include "format/format_output.h"

#include <cstring>

#include "output/text_output.h"

namespace orglist {

namespace {

constexpr std::string_view kMark = "\xEF\xBB\xBF";

// How many of the `size` bytes at `text` make whole UTF-8 characters: all
// but a character cut short at the end.
std::size_t whole_characters(const char* text, std::size_t size) {
  std::size_t start = size;
  for (std::size_t back = 0; back < 4 && start > 0; ++back) {
    const auto byte = static_cast<unsigned char>(text[--start]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    const std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    return start + length <= size ? size : start;
  }
  return size;
}

}  // namespace

void FormatOutput::flush() { hand_on(used_); }

void FormatOutput::hand_on_whole() {
  const std::size_t size = sink_.is_terminal() ? whole_characters(buffer_, used_) : used_;
  // A buffer of bytes that are no whole character goes as it is.
  hand_on(size > 0 ? size : used_);
}

void FormatOutput::hand_on(std::size_t size) {
  // A byte order mark tells a program what the bytes are; on a terminal it
  // would show as a stray character.
  std::size_t from = 0;
  if (!started_ && sink_.is_terminal() && std::string_view(buffer_, size).starts_with(kMark)) {
    from = kMark.size();
  }
  started_ = started_ || size > 0;
  if (size > from && !failed_) {
    const char* data = buffer_ + from;
    size -= from;
    if (!sink_.is_terminal()) {
      // Passed on as it is: the stream was started not to convert.
      const TextRun run{data, size, TextKind::kBig5};
      failed_ = !sink_.write(&run, 1);
    } else if (sink_.carries_unicode()) {
      const TextRun run{data, size, TextKind::kNative};
      failed_ = !sink_.write(&run, 1);
    } else {
      // The data's own line ends, as they are.
      TextOutput shown(sink_, LineEnd::kLf);
      shown.write_utf8(std::string_view(data, size));
      shown.flush();
      failed_ = shown.failed();
    }
    size += from;
  }
  std::memmove(buffer_, buffer_ + size, used_ - size);
  used_ -= size;
}

void FormatOutput::write_in_pieces(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == kBufferBytes) hand_on_whole();
    const std::size_t n = bytes.size() < kBufferBytes - used_ ? bytes.size() : kBufferBytes - used_;
    std::memcpy(buffer_ + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
  }
}

}  // namespace orglist
