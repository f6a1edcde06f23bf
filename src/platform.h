// The operating system as the program sees it: the organisation file, standard
// output and standard input. Everything else in the program is plain C++ and
// knows nothing of the system it runs on; exactly one platform file
// (platform_posix.cc, platform_windows.cc) implements this interface per build.
#ifndef ORGLIST_PLATFORM_H_
#define ORGLIST_PLATFORM_H_

#include <cstddef>

namespace orglist {

// A stream of bytes read front to back, with no text-mode translation.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Reads at most `capacity` (> 0) bytes into `buffer`. Returns how many were
  // read (1..capacity), 0 at the end of the data, or -1 when the read failed.
  // May return fewer bytes than are available; never blocks to fill the
  // buffer once at least one byte has arrived. An interrupted read is retried.
  virtual std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) = 0;
};

// A stream of bytes written front to back, with no text-mode translation.
class ByteSink {
 public:
  virtual ~ByteSink() = default;

  // Writes all `size` bytes, continuing after short and interrupted writes.
  // Returns false if the bytes could not all be written; how many of them got
  // out is then unknown.
  virtual bool write(const char* data, std::size_t size) = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Opens the existing file `name`, relative to the current directory, for
  // reading and updating: never creates, truncates or writes it. Fails unless
  // the process may write the file as well as read it, and fails for a file
  // that is marked read-only even where the process could override that.
  // Returns nullptr on failure. The source stays valid until close_file.
  // At most one file is open at a time.
  virtual ByteSource* open_file_for_update(const char* name) = 0;

  // Closes a source returned by open_file_for_update.
  virtual void close_file(ByteSource* file) = 0;

  // Standard output, unbuffered: every write goes straight to the system.
  virtual ByteSink& standard_output() = 0;

  // Standard input, unbuffered: a read takes no more bytes than it is asked
  // for, so the rest stays for whoever reads standard input next.
  virtual ByteSource& standard_input() = 0;
};

// The platform of this build. It is made on the first call and prepares the
// process (standard streams, signals) before it returns.
Platform& default_platform();

}  // namespace orglist

#endif  // ORGLIST_PLATFORM_H_
