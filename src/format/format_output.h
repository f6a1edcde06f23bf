// Where a format writes: standard output as bytes, gathered in a fixed buffer
// and handed on when it is full and at the end. The formats write UTF-8 of
// their own making, so the stream must pass its text as it is: the run starts
// standard output with OutputEncoding::kBig5, which converts nothing,
// whether it is a terminal, a file or a pipe.
#ifndef ORGLIST_FORMAT_FORMAT_OUTPUT_H_
#define ORGLIST_FORMAT_FORMAT_OUTPUT_H_

#include <cstddef>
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
      for (const char c : bytes) buffer_[used_++] = c;
    } else {
      write_in_pieces(bytes);
    }
  }
  void put(char byte) {
    if (used_ == kBufferBytes) flush();
    buffer_[used_++] = byte;
  }

  // Hands everything gathered to the sink.
  void flush();

  // True once a write to the sink has failed; from then on what is written
  // is dropped.
  bool failed() const { return failed_; }

 private:
  static constexpr std::size_t kBufferBytes = 8192;

  void write_in_pieces(std::string_view bytes);

  TextSink& sink_;
  bool failed_ = false;
  std::size_t used_ = 0;
  char buffer_[kBufferBytes];
};

}  // namespace orglist

#endif  // ORGLIST_FORMAT_FORMAT_OUTPUT_H_
