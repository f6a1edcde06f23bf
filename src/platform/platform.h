// The operating system as the program sees it: the command line, the
// organisation file, standard output, standard error and standard input.
// Everything else in the program is plain C++ and knows nothing of the
// system it runs on; exactly one platform (platform/posix/, platform/windows/)
// implements this interface per build.
#ifndef ORGLIST_PLATFORM_PLATFORM_H_
#define ORGLIST_PLATFORM_PLATFORM_H_

#include <memory>

#include "encoding/encodings.h"
#include "io/byte_stream.h"
#include "io/language.h"
#include "io/open_result.h"
#include "io/replace_steps.h"
#include "io/shell_style.h"
#include "io/text_sink.h"

namespace orglist {

// What a file is opened for.
enum class OpenFor : unsigned char {
  kReading,    // to list, check or write in a format: a FIFO waits for its writer
  kReplacing,  // to be fixed: only a regular file can be replaced
};

class Platform : public LanguageSettings {
 public:
  virtual ~Platform() = default;

  // The words of the command line, given those that main() received. Where
  // those lose characters (a Windows program's narrow words), the platform
  // reads the command line again and gives its words as UTF-8, which stay
  // valid as long as the platform. File names are handed back in the same
  // form to open_for_update.
  virtual void command_line(int& argc, const char* const*& argv) {
    static_cast<void>(argc);
    static_cast<void>(argv);
  }

  // Opens the existing file `name`, relative to the current directory, for
  // reading and updating: never creates, truncates or writes it. Fails unless
  // the process may write the file as well as read it, and fails for a file
  // that is marked read-only even where the process could override that.
  // Also fails when standard output is this very file. Every check is made on
  // the object opened, never on the name again. When standard error is this
  // very file, whatever the outcome, nothing more is written to it. For
  // OpenFor::kReplacing, anything but a regular file (a FIFO, a socket, a
  // device) fails at once, before anything could wait on it.
  virtual OpenResult open_for_update(const char* name, OpenFor purpose) = 0;

  // Standard input as the organisation file, read from where it stands and
  // never closed. Fails as open_for_update does when standard output is the
  // same file, and silences standard error when that is.
  virtual OpenResult open_standard_input() = 0;

  // The terminal or console the user types at, apart from standard input:
  // for the pause when standard input holds the organisation file. Null
  // where there is none.
  virtual ByteSource* terminal_input() { return nullptr; }

  // Decides, once, how text reaches standard output and standard error, by
  // output_target() (encoding/encodings.h): standard output carries
  // `standard_output`, standard error always messages. Call before either is
  // used; without a call, kAuto holds and both carry the listing.
  virtual void start_output(OutputEncoding encoding, StreamText standard_output) = 0;

  // Standard output and standard error, unbuffered: every write goes
  // straight to the system.
  virtual TextSink& standard_output() = 0;
  virtual TextSink& standard_error() = 0;

  // Standard input, unbuffered: a read takes no more bytes than it is asked
  // for, so the rest stays for whoever reads standard input next.
  virtual ByteSource& standard_input() = 0;

  // The steps that replace the content of the regular file `name`, for
  // --fix, the one write to the organisation file (fix/replace.h takes
  // them). `file` is that file as this platform's open_for_update opened
  // it, whose stamp was `expected` when it was read; the steps keep it, and
  // it may be read while they are taken. Null where the platform cannot
  // replace it.
  virtual std::unique_ptr<ReplaceSteps> replace_steps(const char* name,
                                                      std::unique_ptr<ByteSource> file,
                                                      const FileStamp& expected) {
    static_cast<void>(name);
    static_cast<void>(file);
    static_cast<void>(expected);
    return nullptr;
  }

  // Writes `content`, to its end, as the new file `name`: made beside the
  // name, complete and on the disk before it takes the name, and given the
  // name only where no file has it (ReplaceFailure::kExists where one
  // does), so that no file is ever overwritten and none is seen half
  // written. Nothing is left where it fails.
  virtual ReplaceResult create_file(const char* name, ByteSource& content) {
    static_cast<void>(name);
    static_cast<void>(content);
    return ReplaceResult::failed(ReplaceFailure::kNotRegularFile);
  }

  // The characters that end the folder's part of a path here.
  virtual const char* path_separators() const { return "/"; }

  // True where options may also be written with a slash, as in /?.
  virtual bool accepts_slash_options() const { return false; }

  // How the shell that users type commands at here quotes a word, for a
  // command that the program shows them to run.
  virtual ShellStyle shell_style() const { return ShellStyle::kPosixSh; }
};

// The platform of this build. It is made on the first call and prepares the
// process (standard streams, signals) before it returns.
Platform& default_platform();

}  // namespace orglist

#endif  // ORGLIST_PLATFORM_PLATFORM_H_
