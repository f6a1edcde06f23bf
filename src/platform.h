// The operating system as the program sees it: the organisation file, standard
// output, standard error and standard input. Everything else in the program is
// plain C++ and knows nothing of the system it runs on; exactly one platform
// file (platform_posix.cc, platform_windows.cc) implements this interface per
// build.
#ifndef ORGLIST_PLATFORM_H_
#define ORGLIST_PLATFORM_H_

#include <cstring>
#include <initializer_list>
#include <string_view>

#include "byte_stream.h"
#include "open_result.h"

namespace orglist {

// How text written to standard output reaches the reader. The program's texts
// are Big5 (code page 950) throughout.
enum class OutputEncoding {
  kAuto,  // converted for a terminal or console that shows another character set, else Big5
  kBig5,  // the bytes as they are, wherever they go
  kUtf8,  // converted to UTF-8, wherever they go
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Opens the existing file `name`, relative to the current directory, for
  // reading and updating: never creates, truncates or writes it. Fails unless
  // the process may write the file as well as read it, and fails for a file
  // that is marked read-only even where the process could override that.
  // Also fails when standard output is this very file. Every check is made on
  // the object opened, never on the name again.
  virtual OpenResult open_for_update(const char* name) = 0;

  // Standard output, unbuffered: every write goes straight to the system.
  // Big5 text written here is shown as `choose_output_encoding` decided.
  virtual ByteSink& standard_output() = 0;

  // Decides how standard output is written; call before standard_output().
  // Without a call, kAuto holds.
  virtual void choose_output_encoding(OutputEncoding encoding) = 0;

  // Standard error, unbuffered, for plain ASCII text. Nothing is written
  // there when it is the file opened by open_for_update.
  virtual ByteSink& standard_error() = 0;

  // Standard input, unbuffered: a read takes no more bytes than it is asked
  // for, so the rest stays for whoever reads standard input next.
  virtual ByteSource& standard_input() = 0;

  // True where options may also be written with a slash, as in /?.
  virtual bool accepts_slash_options() const { return false; }
};

// Writes `parts` to standard error as one line in one write, so that no other
// output lands inside it; a message over 512 bytes is cut. A failure to write
// there is not reported anywhere.
inline void write_error_line(Platform& platform, std::initializer_list<std::string_view> parts) {
  char line[512];
  std::size_t size = 0;
  for (std::string_view part : parts) {
    const std::size_t n =
        part.size() < sizeof line - 1 - size ? part.size() : sizeof line - 1 - size;
    std::memcpy(line + size, part.data(), n);
    size += n;
  }
  line[size++] = '\n';
  static_cast<void>(platform.standard_error().write(line, size));
}

// The platform of this build. It is made on the first call and prepares the
// process (standard streams, signals) before it returns.
Platform& default_platform();

}  // namespace orglist

#endif  // ORGLIST_PLATFORM_H_
