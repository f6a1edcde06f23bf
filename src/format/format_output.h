// Where a format writes: standard output as bytes, gathered in a fixed buffer
// and handed on when it is full and at the end. The formats write UTF-8 of
// their own making: to a file or a pipe it passes as it is (the stream
// carries StreamText::kData); to a terminal or console it is shown as the
// text it holds, as native text where the stream carries Unicode, else as
// Big5, which the stream converts as it converts the listing (a character
// Big5 lacks shows as ?). A character is never handed on in two parts.
#ifndef ORGLIST_FORMAT_FORMAT_OUTPUT_H_
#define ORGLIST_FORMAT_FORMAT_OUTPUT_H_

#include <cstddef>
#include <cstring>
#include <string_view>

#include "io/text_sink.h"

namespace orglist {

class FormatOutput {
 public:
  explicit FormatOutput(TextSink& sink) : sink_(sink) {}
  FormatOutput(const FormatOutput&) = delete;
  FormatOutput& operator=(const FormatOutput&) = delete;

  void write(std::string_view bytes) {
    if (bytes.size() <= kBufferBytes - used_) {
      std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
    } else {
      write_in_pieces(bytes);
    }
  }
  void put(char byte) {
    if (used_ == kBufferBytes) hand_on_whole();
    buffer_[used_++] = byte;
  }

  // The most room that `room` gives.
  static constexpr std::size_t kMostRoom = 4096;

  // Room for `size` (at most kMostRoom) bytes after what is gathered, to be
  // written at what it returns and then taken with `take`: a character the
  // bytes end in is not handed on before it is whole.
  char* room(std::size_t size) {
    if (size > kBufferBytes - used_) hand_on_whole();
    return buffer_ + used_;
  }
  // Takes the first `size` bytes written in `room`.
  void take(std::size_t size) { used_ += size; }
  // Takes the bytes written in `room` up to `end`.
  void take_to(const char* end) { used_ = static_cast<std::size_t>(end - buffer_); }

  // Hands everything gathered to the sink.
  void flush();

  // True once a write to the sink has failed; from then on what is written
  // is dropped.
  bool failed() const { return failed_; }

 private:
  static constexpr std::size_t kBufferBytes = 8192;
  // What is kept of a character cut short is less than 4 bytes.
  static_assert(kMostRoom <= kBufferBytes - 3);

  void write_in_pieces(std::string_view bytes);
  // Hands on the first `size` bytes gathered, and keeps the rest.
  void hand_on(std::size_t size);
  // Hands on what is gathered but for a character cut short at its end,
  // which a terminal must have whole.
  void hand_on_whole();

  TextSink& sink_;
  bool failed_ = false;
  bool started_ = false;  // something was handed on
  std::size_t used_ = 0;
  char buffer_[kBufferBytes];
};

}  // namespace orglist

#endif  // ORGLIST_FORMAT_FORMAT_OUTPUT_H_
