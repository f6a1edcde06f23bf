// A standard stream on POSIX systems, written as output_target() decides
// (encoding/encodings.h): Big5 text converted to UTF-8 with the program's
// code page 950 (cp950.h), to the character set of any other locale with the
// C library's iconv, or passed as it is; native text always as it is. A
// terminal, and messages anywhere, follow the locale (LC_ALL, LC_CTYPE, LANG).
#ifndef ORGLIST_PLATFORM_POSIX_POSIX_OUTPUT_H_
#define ORGLIST_PLATFORM_POSIX_POSIX_OUTPUT_H_

#include <iconv.h>
#include <unistd.h>

#include <cstddef>

#include "encoding/encodings.h"
#include "io/output_buffer.h"
#include "io/text_sink.h"
#include "platform/posix/posix_io.h"

namespace orglist {

class PosixOutput final : public TextSink {
 public:
  explicit PosixOutput(int fd) : fd_(fd), out_(FdWriter{fd}) {}
  ~PosixOutput() override;
  PosixOutput(const PosixOutput&) = delete;
  PosixOutput& operator=(const PosixOutput&) = delete;

  // Decides how the stream, which carries `text`, is written; once, before
  // the first write. Where that follows the locale, the locale is asked
  // only when the stream is first written or asked how it writes: a run
  // that says nothing on it never loads the locale.
  void start(OutputEncoding encoding, StreamText text);

  // From now on nothing is written, and every write counts as done.
  void silence() { mode_ = Mode::kSilent; }

  bool is_terminal() const override { return terminal_; }
  bool native_is_utf8() const override {
    settle();
    return native_utf8_;
  }
  // Native runs go out as they are, and UTF-8 is what goes out.
  bool carries_unicode() const override {
    settle();
    return mode_ == Mode::kUtf8;
  }
  bool converts_big5() const override {
    settle();
    return mode_ == Mode::kUtf8 || mode_ == Mode::kIconv;
  }

  // Converted text goes out in one write while it fits the fixed buffer, as
  // every line of the listing does. A Big5 character that is not mapped, or
  // that the target cannot hold, shows as one replacement character; a lone
  // lead byte is replaced by itself, so the line end after it always goes out.
  bool write(const TextRun* runs, std::size_t count) override {
    settle();
    if (mode_ == Mode::kAsIs) [[likely]] {
      // The runs lie back to back: the whole text in one write.
      return count == 0 || write_fd(fd_, runs[0].data,
                                    runs[count - 1].data + runs[count - 1].size - runs[0].data);
    }
    return write_converted(runs, count);
  }

  DirectWrite direct_write() override {
    settle();
    if (mode_ != Mode::kAsIs) return {};
    return {[](void* self, const char* data, std::size_t size) -> std::ptrdiff_t {
              return ::write(static_cast<PosixOutput*>(self)->fd_, data, size);
            },
            [](void* self, const char* data, std::size_t size, std::ptrdiff_t result) {
              return write_fd_rest(static_cast<PosixOutput*>(self)->fd_, data, size, result);
            },
            this};
  }

 private:
  enum class Mode : unsigned char {
    kAsIs,    // every run as it is
    kUtf8,    // Big5 runs converted with the program's table
    kIconv,   // Big5 runs converted with iconv
    kSilent,  // nothing written
  };

  struct FdWriter {
    int fd;
    bool operator()(const char* data, std::size_t size) const { return write_fd(fd, data, size); }
  };

  // Asks the locale, where start() left that for the first need.
  void settle() const {
    if (!settled_) [[unlikely]]
      follow_locale();
  }
  void follow_locale() const;

  bool write_converted(const TextRun* runs, std::size_t count);
  void open_converter(const char* target) const;
  bool convert(const char* data, std::size_t size);
  bool convert_to_utf8(const char* data, std::size_t size);

  int fd_;
  // How the stream is written, decided by start() or, where that follows the
  // locale, by the first settle(), which even a question about it may make.
  mutable Mode mode_ = Mode::kAsIs;
  bool terminal_ = false;
  mutable bool native_utf8_ = false;
  mutable bool settled_ = true;
  OutputTarget target_ = OutputTarget::kBig5;
  mutable iconv_t converter_ = reinterpret_cast<iconv_t>(-1);
  mutable char replacement_[8] = "?";
  mutable std::size_t replacement_size_ = 1;
  OutputBuffer<char, 4096, FdWriter> out_;
};

}  // namespace orglist

#endif  // ORGLIST_PLATFORM_POSIX_POSIX_OUTPUT_H_
