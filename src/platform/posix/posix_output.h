// A standard stream on POSIX systems, written as output_target.h decides:
// Big5 text converted to UTF-8 with the program's code page 950 (cp950.h),
// to the character set of any other terminal locale with the C library's
// iconv, or passed as it is; native text always as it is.
#ifndef ORGLIST_PLATFORM_POSIX_POSIX_OUTPUT_H_
#define ORGLIST_PLATFORM_POSIX_POSIX_OUTPUT_H_

#include <iconv.h>

#include <cstddef>

#include "encoding/encodings.h"
#include "io/text_sink.h"

namespace orglist {

class PosixOutput final : public TextSink {
 public:
  explicit PosixOutput(int fd) : fd_(fd) {}
  ~PosixOutput() override;
  PosixOutput(const PosixOutput&) = delete;
  PosixOutput& operator=(const PosixOutput&) = delete;

  // Decides how the stream is written; once, before the first write.
  void start(OutputEncoding encoding);

  // From now on nothing is written, and every write counts as done.
  void silence() { silenced_ = true; }

  bool is_terminal() const override { return terminal_; }
  bool native_is_utf8() const override { return native_utf8_; }
  // Native runs go out as they are, and UTF-8 is what goes out.
  bool carries_unicode() const override { return to_utf8_; }
  bool converts_big5() const override {
    return to_utf8_ || converter_ != reinterpret_cast<iconv_t>(-1);
  }

  // Converted text goes out in one write while it fits the fixed buffer, as
  // every line of the listing does. A Big5 character that is not mapped, or
  // that the target cannot hold, shows as one replacement character; a lone
  // lead byte is replaced by itself, so the line end after it always goes out.
  bool write(const TextRun* runs, std::size_t count) override;

 private:
  static constexpr std::size_t kOutBytes = 4096;

  void open_converter(const char* target);
  bool convert(const char* data, std::size_t size);
  bool convert_to_utf8(const char* data, std::size_t size);
  bool copy(const char* data, std::size_t size);
  bool hand_on();

  int fd_;
  bool silenced_ = false;
  bool terminal_ = false;
  bool native_utf8_ = false;
  bool to_utf8_ = false;  // converted with the program's table, not iconv
  iconv_t converter_ = reinterpret_cast<iconv_t>(-1);
  char replacement_[8] = "?";
  std::size_t replacement_size_ = 1;
  std::size_t out_used_ = 0;
  char out_[kOutBytes];
};

}  // namespace orglist

#endif  // ORGLIST_PLATFORM_POSIX_POSIX_OUTPUT_H_
