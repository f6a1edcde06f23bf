// End-to-end cases: each runs the built program in a fresh temporary folder
// with a given "zirk1.txt", standard input and standard output, and checks
// the bytes written, the exit status, what is left of standard input and
// that the organisation file was not touched.
//
// ORGLIST_PROGRAM names the program to run. ORGLIST_LAUNCHER, if set, is a
// command (words separated by spaces) that the program is run through, and
// ORGLIST_TARGET=windows skips the cases that only make sense on POSIX
// systems (file modes, users, descriptors, /dev/full, SIGPIPE) and runs the
// ones that only make sense on Windows (share modes), with ORGLIST_HELPER
// naming the helper program that opens or deletes the file beside it.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program_under_test.h"

namespace {

namespace fs = std::filesystem;

const std::string kSchool = "\xBE\xC7\xAE\xD5\xA6\x57\xBA\xD9\x3A\x20";
const std::string kCollege = "\x20\x20\xBE\xC7\xB0\x7C\xA6\x57\xBA\xD9\x3A\x20";
const std::string kDepartment = "\x20\x20\x20\x20\xBE\xC7\xA8\x74\xA6\x57\xBA\xD9\x3A\x20";
const std::string kCannotOpen = "\xB5\x4C\xAA\x6B\xB6\x7D\xB1\xD2 zirk1.txt\r\n";
const std::string kPrompt = "Press <enter> to continue ...\r\n";

// 國立範例大學, 文學院 (中文學系, 歷史學系), 理學院 (0 departments), in Big5.
const std::string kSchoolName = "\xB0\xEA\xA5\xDF\xBD\x64\xA8\xD2\xA4\x6A\xBE\xC7";
const std::string kArts = "\xA4\xE5\xBE\xC7\xB0\x7C";
const std::string kChinese = "\xA4\xA4\xA4\xE5\xBE\xC7\xA8\x74";
const std::string kHistory = "\xBE\xFA\xA5\x76\xBE\xC7\xA8\x74";
const std::string kScience = "\xB2\x7A\xBE\xC7\xB0\x7C";
const std::string kTypicalFile = kSchoolName + "\r\n2\r\n" + kArts + "\r\n2\r\n" + kChinese +
                                 "\r\n" + kHistory + "\r\n" + kScience + "\r\n0\r\n";
const std::string kTypicalListing = kSchool + kSchoolName + "\r\n" + kCollege + kArts + "\r\n" +
                                    kDepartment + kChinese + "\r\n" + kDepartment + kHistory +
                                    "\r\n" + kCollege + kScience + "\r\n";

enum class File {
  kRegular,  // holds file_bytes, mode 0644
  kMissing,
  kDirectory,
  kDanglingLink,
  kReadOnly,              // holds file_bytes, mode 0444
  kNotWritable,           // holds file_bytes, mode 0644, run as another user (needs root)
  kOnReadOnlyFilesystem,  // holds file_bytes, mode 0644, folder mounted read-only (needs root)
  kSparse1GiB,            // file_bytes, then zero bytes up to 1 GiB, never written to disk
  kFifo,                  // a FIFO; the bytes come from `feed`, one step at a time
};

// What happens to zirk1.txt while the run waits at the pause.
enum class AtPause {
  kNothing,
  kDelete,
  kReplace,        // another file is renamed over it
  kHelperDeletes,  // a second Windows process tries to delete it
};

// One step of feeding a FIFO: these bytes are written, and then standard
// output must have become `output` before the next step.
struct FeedStep {
  std::string bytes;
  std::string output;
};

enum class Input {
  kPipe,                    // stdin_bytes, then the end of the data
  kAfterPrompt,             // stdin_bytes arrive only once the prompt is out and the run waits
  kNonBlockingAfterPrompt,  // the same, through a pipe handed over with O_NONBLOCK set
  kSeekableFile,            // a regular file holding stdin_bytes
  kClosed,
};

enum class Output {
  kPipe,
  kClosed,
  kDevFull,
  kBrokenPipe,         // a pipe whose reading end is closed before the run
  kFileSizeLimitZero,  // a file, with the file size limit at 0
  kAppendToTheFile,    // zirk1.txt itself, opened for appending
  kNonBlockingSlow,    // a pipe with O_NONBLOCK set, read only after a while, slowly
};

struct Case {
  const char* name;
  File file = File::kRegular;
  std::string file_bytes{};
  Input input = Input::kPipe;
  std::string stdin_bytes = "\n";
  Output output = Output::kPipe;
  std::string expected_stdout{};
  int expected_status = 0;
  std::optional<std::string> stdin_left{};  // what the run must leave unread
  bool as_other_user = false;               // needs root; the program runs as nobody
  bool posix_only = false;
  bool windows_only = false;
  bool held_elsewhere = false;           // another process holds the file, sharing nothing
  AtPause at_pause = AtPause::kNothing;  // needs Input::kAfterPrompt
  std::vector<FeedStep> feed{};          // for File::kFifo
  bool close_output_after_first_step = false;
  std::optional<std::string> expected_stderr{};
  bool leased = false;            // another process holds a read lease on the file until it breaks
  long stack_limit_kib = 0;       // the program's stack size limit, if set
  bool without_launcher = false;  // the limits would hit a launcher's own start-up
  const char* file_name = "zirk1.txt";  // the name the file is made under
  std::vector<std::string> args{};      // the command line after the program's name
  bool stdout_prefix = false;           // expected_stdout is only how the output starts
};

// A school of one college with `departments` departments named D.
std::string big_file(int departments) {
  std::string file = "S\n1\nC\n" + std::to_string(departments) + "\n";
  for (int i = 0; i < departments; ++i) file += "D\n";
  return file;
}
std::string big_listing(int departments) {
  std::string listing = kSchool + "S\r\n" + kCollege + "C\r\n";
  for (int i = 0; i < departments; ++i) listing += kDepartment + "D\r\n";
  return listing;
}

const Case kCases[] = {
    {.name = "held_elsewhere_without_sharing",
     .file_bytes = kTypicalFile,
     .expected_stdout = kCannotOpen + kPrompt,
     .expected_status = 1,
     .windows_only = true,
     .held_elsewhere = true},
    {.name = "cannot_be_deleted_while_open",
     .file_bytes = kTypicalFile,
     .input = Input::kAfterPrompt,
     .expected_stdout = kTypicalListing + kPrompt,
     .windows_only = true,
     .at_pause = AtPause::kHelperDeletes},
    {.name = "typical_file",
     .file_bytes = kTypicalFile,
     .expected_stdout = kTypicalListing + kPrompt},
    {.name = "lf_line_ends",
     .file_bytes = "S\n2\nC1\n1\nD1\nC2\n0\n",
     .expected_stdout = kSchool + "S\r\n" + kCollege + "C1\r\n" + kDepartment + "D1\r\n" +
                        kCollege + "C2\r\n" + kPrompt},
    {.name = "short_file_lists_empty_names",
     .file_bytes = "S\n2\nC1\n1\nD1\n",
     .expected_stdout = kSchool + "S\r\n" + kCollege + "C1\r\n" + kDepartment + "D1\r\n" +
                        kCollege + "\r\n" + kDepartment + "\r\n" + kPrompt},
    {.name = "empty_file", .file_bytes = "", .expected_stdout = kSchool + "\r\n" + kPrompt},
    {.name = "eof_byte_ends_the_data",
     .file_bytes = "S\n1\nC1\x1A\n0\nignored\n",
     .expected_stdout = kSchool + "S\r\n" + kCollege + "C1\r\n" + kPrompt},
    {.name = "missing_file",
     .file = File::kMissing,
     .expected_stdout = kCannotOpen + kPrompt,
     .expected_status = 1},
    {.name = "directory",
     .file = File::kDirectory,
     .expected_stdout = kCannotOpen + kPrompt,
     .expected_status = 1},
    {.name = "dangling_link",
     .file = File::kDanglingLink,
     .expected_stdout = kCannotOpen + kPrompt,
     .expected_status = 1,
     .posix_only = true},
    {.name = "read_only_file",
     .file = File::kReadOnly,
     .file_bytes = kTypicalFile,
     .expected_stdout = kCannotOpen + kPrompt,
     .expected_status = 1},
    {.name = "read_only_file_other_user",
     .file = File::kReadOnly,
     .file_bytes = kTypicalFile,
     .expected_stdout = kCannotOpen + kPrompt,
     .expected_status = 1,
     .as_other_user = true,
     .posix_only = true},
    {.name = "read_only_filesystem",
     .file = File::kOnReadOnlyFilesystem,
     .file_bytes = kTypicalFile,
     .expected_stdout = kCannotOpen + kPrompt,
     .expected_status = 1},
    {.name = "no_write_permission",
     .file = File::kNotWritable,
     .file_bytes = kTypicalFile,
     .expected_stdout = kCannotOpen + kPrompt,
     .expected_status = 1,
     .as_other_user = true,
     .posix_only = true},
    {.name = "pause_reads_only_its_line",
     .file_bytes = "S\n0\n",
     .stdin_bytes = "typed\r\nleft for others\n",
     .expected_stdout = kSchool + "S\r\n" + kPrompt,
     .stdin_left = "left for others\n"},
    {.name = "pause_keeps_49_bytes",
     .file_bytes = "S\n0\n",
     .stdin_bytes = std::string(49, 'k') + "xyz\nnext\n",
     .expected_stdout = kSchool + "S\r\n" + kPrompt,
     .stdin_left = "yz\nnext\n"},
    {.name = "pause_waits_for_enter",
     .file_bytes = "S\n0\n",
     .input = Input::kAfterPrompt,
     .expected_stdout = kSchool + "S\r\n" + kPrompt,
     .stdin_left = ""},
    {.name = "stdin_at_its_end",
     .file_bytes = "S\n0\n",
     .stdin_bytes = "",
     .expected_stdout = kSchool + "S\r\n" + kPrompt},
    {.name = "stdin_closed",
     .file_bytes = "S\n0\n",
     .input = Input::kClosed,
     .expected_stdout = kSchool + "S\r\n" + kPrompt,
     .posix_only = true},
    {.name = "stdin_closed_missing_file",
     .file = File::kMissing,
     .input = Input::kClosed,
     .expected_stdout = kCannotOpen + kPrompt,
     .expected_status = 1,
     .posix_only = true},
    {.name = "stdout_closed",
     .file_bytes = kTypicalFile,
     .output = Output::kClosed,
     .expected_status = 2,
     .posix_only = true},
    {.name = "stdout_full",
     .file_bytes = kTypicalFile,
     .output = Output::kDevFull,
     .expected_status = 2,
     .posix_only = true},
    {.name = "stdout_broken_pipe",
     .file_bytes = kTypicalFile,
     .output = Output::kBrokenPipe,
     .expected_status = 2,
     .stdin_left = ""},
    {.name = "sparse_1gib_file_without_line_end",
     .file = File::kSparse1GiB,
     .file_bytes = "S\n1\n",
     .expected_stdout = kSchool + "S\r\n" + kCollege + "\r\n" + kPrompt},
    {.name = "fifo_fed_line_by_line",
     .file = File::kFifo,
     .expected_stdout = kSchool + "S\r\n" + kCollege + "C1\r\n" + kDepartment + "D1\r\n" +
                        kCollege + "C2\r\n" + kPrompt,
     .posix_only = true,
     .feed = {{"S\r\n", kSchool + "S\r\n"},
              {"2\r\n", kSchool + "S\r\n"},
              {"C1\r\n", kSchool + "S\r\n" + kCollege + "C1\r\n"},
              {"1\r\nD1\r\n", kSchool + "S\r\n" + kCollege + "C1\r\n" + kDepartment + "D1\r\n"},
              {"C2\r\n", kSchool + "S\r\n" + kCollege + "C1\r\n" + kDepartment + "D1\r\n" +
                             kCollege + "C2\r\n"},
              {"0\r\n", kSchool + "S\r\n" + kCollege + "C1\r\n" + kDepartment + "D1\r\n" +
                            kCollege + "C2\r\n" + kPrompt}}},
    {.name = "fifo_short_ends_at_writer_close",
     .file = File::kFifo,
     .expected_stdout = kSchool + "S\r\n" + kCollege + "\r\n" + kCollege + "\r\n" + kPrompt,
     .posix_only = true,
     .feed = {{"S\n2\n", kSchool + "S\r\n"}}},
    {.name = "stdout_closed_after_first_line",
     .file = File::kFifo,
     .expected_stdout = kSchool + "S\r\n",
     .expected_status = 2,
     .posix_only = true,
     .feed = {{"S\n", kSchool + "S\r\n"}, {"1\nC1\n0\n", ""}},
     .close_output_after_first_step = true},
    {.name = "file_deleted_at_pause",
     .file_bytes = kTypicalFile,
     .input = Input::kAfterPrompt,
     .expected_stdout = kTypicalListing + kPrompt,
     .posix_only = true,
     .at_pause = AtPause::kDelete},
    {.name = "file_replaced_at_pause",
     .file_bytes = kTypicalFile,
     .input = Input::kAfterPrompt,
     .expected_stdout = kTypicalListing + kPrompt,
     .posix_only = true,
     .at_pause = AtPause::kReplace},
    {.name = "stdout_full_missing_file",
     .file = File::kMissing,
     .output = Output::kDevFull,
     .expected_status = 1,
     .posix_only = true},
    {.name = "file_size_limit_fails_the_write",
     .file_bytes = "S\n1\nC\n0\n",
     .stdin_bytes = "a\nb\n",
     .output = Output::kFileSizeLimitZero,
     .expected_status = 2,
     .stdin_left = "b\n",
     .posix_only = true,
     .without_launcher = true},
    {.name = "leased_file_is_listed_after_the_break",
     .file_bytes = kTypicalFile,
     .expected_stdout = kTypicalListing + kPrompt,
     .posix_only = true,
     .leased = true},
    {.name = "nonblocking_stdout_with_a_slow_reader",
     .file_bytes = big_file(20000),
     .output = Output::kNonBlockingSlow,
     .expected_stdout = big_listing(20000) + kPrompt,
     .posix_only = true},
    {.name = "nonblocking_stdin_line_arrives_later",
     .file_bytes = "S\n0\n",
     .input = Input::kNonBlockingAfterPrompt,
     .stdin_bytes = "typed\nleft\n",
     .expected_stdout = kSchool + "S\r\n" + kPrompt,
     .stdin_left = "left\n",
     .posix_only = true},
    {.name = "stdout_appended_to_the_file",
     .file_bytes = kTypicalFile,
     .stdin_bytes = "\nleft\n",
     .output = Output::kAppendToTheFile,
     .expected_status = 1,
     .stdin_left = "left\n",
     .expected_stderr =
         "orglist: zirk1.txt: standard output is this very file; nothing was written\n"},
    {.name = "small_stack",
     .file_bytes = kTypicalFile,
     .expected_stdout = kTypicalListing + kPrompt,
     .posix_only = true,
     .stack_limit_kib = 64,
     .without_launcher = true},
    {.name = "named_file_is_listed",
     .file_bytes = kTypicalFile,
     .expected_stdout = kTypicalListing + kPrompt,
     .file_name = "other.txt",
     .args = {"other.txt"}},
    {.name = "named_file_missing",
     .file = File::kMissing,
     .expected_stdout = "\xB5\x4C\xAA\x6B\xB6\x7D\xB1\xD2 gone.txt\r\n" + kPrompt,
     .expected_status = 1,
     .args = {"gone.txt"}},
    {.name = "no_pause",
     .file_bytes = kTypicalFile,
     .stdin_bytes = "\nleft\n",
     .expected_stdout = kTypicalListing,
     .stdin_left = "\nleft\n",
     .args = {"--no-pause"}},
    {.name = "encoding_utf8_wherever_output_goes",
     .file_bytes = "\xB0\xEA\xA5\xDF\n1\n\xA4\xE5\xBE\xC7\xB0\x7C\n0\n",
     .expected_stdout = "學校名稱: 國立\r\n  學院名稱: 文學院\r\n",
     .args = {"--no-pause", "--encoding=utf-8"}},
    {.name = "help",
     .stdin_bytes = "\nleft\n",
     .expected_stdout = "Usage: orglist [OPTION]... [FILE]\r\n",
     .stdin_left = "\nleft\n",
     .args = {"--help"},
     .stdout_prefix = true},
    {.name = "version",
     .expected_stdout = "orglist " ORGLIST_VERSION "\r\n",
     .args = {"--version"}},
    {.name = "slash_question_mark_asks_for_help",
     .expected_stdout = "Usage: orglist [OPTION]... [FILE]\r\n",
     .windows_only = true,
     .args = {"/?"},
     .stdout_prefix = true},
    {.name = "unknown_option",
     .file_bytes = kTypicalFile,
     .stdin_bytes = "\nleft\n",
     .expected_status = 64,
     .stdin_left = "\nleft\n",
     .expected_stderr = "orglist: an unknown option: '--bogus'; see 'orglist --help'\n",
     .args = {"--bogus"}},
    {.name = "second_file_name",
     .file_bytes = kTypicalFile,
     .expected_status = 64,
     .expected_stderr = "orglist: a second file name: 'b.txt'; see 'orglist --help'\n",
     .args = {"a.txt", "b.txt"}},
    {.name = "check_clean_file",
     .file_bytes = kTypicalFile,
     .stdin_bytes = "\nleft\n",
     .expected_stdout = "zirk1.txt: no problems found: 1 school, 2 colleges, 2 departments\r\n",
     .stdin_left = "\nleft\n",
     .args = {"--check"}},
    {.name = "check_finds_errors",
     .file_bytes = "S\n2\nC1\n0\n",
     .expected_stdout =
         "zirk1.txt:2: error: 2 colleges called for here, but the file ends after 1; "
         "the listing would list the other 1 with empty names. Add them or lower "
         "the count\r\nzirk1.txt: 1 error, 0 warnings; the listing would not show "
         "what the file means\r\n",
     .expected_status = 3,
     .args = {"--check"}},
    {.name = "check_read_only_file",
     .file = File::kReadOnly,
     .file_bytes = kTypicalFile,
     .expected_stdout = "zirk1.txt: error: cannot open it: the file is read-only; it must be "
                        "writable, though it is never changed\r\n",
     .expected_status = 1,
     .args = {"--check"}},
    {.name = "check_says_why_missing",
     .file = File::kMissing,
     .expected_stdout = "zirk1.txt: error: cannot open it: no such file\r\n",
     .expected_status = 1,
     .args = {"--check"}},
    {.name = "check_says_why_directory",
     .file = File::kDirectory,
     .expected_stdout = "zirk1.txt: error: cannot open it: a directory or not a regular file\r\n",
     .expected_status = 1,
     .args = {"--check"}},
    {.name = "check_says_why_no_write_permission",
     .file = File::kNotWritable,
     .file_bytes = kTypicalFile,
     .expected_stdout = "zirk1.txt: error: cannot open it: permission denied: it must be "
                        "readable and writable by this user\r\n",
     .expected_status = 1,
     .as_other_user = true,
     .posix_only = true,
     .args = {"--check"}},
    {.name = "check_says_why_read_only_filesystem",
     .file = File::kOnReadOnlyFilesystem,
     .file_bytes = kTypicalFile,
     .expected_stdout =
         "zirk1.txt: error: cannot open it: the file is on a read-only file system\r\n",
     .expected_status = 1,
     .posix_only = true,
     .args = {"--check"}},
    {.name = "check_with_stdout_onto_the_file",
     .file_bytes = kTypicalFile,
     .output = Output::kAppendToTheFile,
     .expected_status = 1,
     .expected_stderr = "zirk1.txt: error: cannot open it: standard output is this very file\n",
     .args = {"--check"}},
    {.name = "check_held_elsewhere",
     .file_bytes = kTypicalFile,
     .expected_stdout = "zirk1.txt: error: cannot open it: another program has it open and does "
                        "not share it\r\n",
     .expected_status = 1,
     .windows_only = true,
     .held_elsewhere = true,
     .args = {"--check"}},
    {.name = "pause_gives_back_the_50th_byte_of_a_file",
     .file_bytes = "S\n0\n",
     .input = Input::kSeekableFile,
     .stdin_bytes = std::string(49, 'k') + "xyz\nnext\n",
     .expected_stdout = kSchool + "S\r\n" + kPrompt,
     .stdin_left = "xyz\nnext\n"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The state of "zirk1.txt" that a run must leave as it found it.
struct FileSnapshot {
  bool exists = false;
  ino_t inode = 0;
  mode_t mode = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};     // changes with any write, even one that restores the mtime
  std::string content;  // for files small enough to compare whole

  bool operator==(const FileSnapshot& o) const {
    auto same = [](const timespec& a, const timespec& b) {
      return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return exists == o.exists && inode == o.inode && mode == o.mode && size == o.size &&
           same(mtime, o.mtime) && same(ctime, o.ctime) && content == o.content;
  }
};

FileSnapshot snapshot(const fs::path& path) {
  FileSnapshot s;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.inode = st.st_ino;
  s.mode = st.st_mode;
  s.size = st.st_size;
  s.mtime = st.st_mtim;
  s.ctime = st.st_ctim;
  if (S_ISREG(st.st_mode) && st.st_size <= (1 << 20)) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    s.content = bytes.str();
  }
  return s;
}

bool is_root() { return ::geteuid() == 0; }
using orglist::testing::launcher_words;
using orglist::testing::windows_target;

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) std::abort();
    read = fds[0];
    write = fds[1];
  }
};

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    ASSERT_GT(n, 0) << std::strerror(errno);
    done += static_cast<std::size_t>(n);
  }
}

// Reads what is in `fd` now, waiting at most `timeout` for it; false at EOF.
bool read_available(int fd, std::string& into, std::chrono::milliseconds timeout) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return true;
  char buffer[65536];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n <= 0) return false;
  into.append(buffer, static_cast<std::size_t>(n));
  return true;
}

// How long a run may take before it counts as hung.
constexpr std::chrono::seconds kRunLimit(60);

// Waits for `pid` to end, killing it at `deadline`; returns its wait status
// and, if asked, its resource usage.
int wait_for_end(pid_t pid, std::chrono::steady_clock::time_point deadline,
                 rusage* usage = nullptr) {
  int status = 0;
  rusage ignored;
  while (::wait4(pid, &status, WNOHANG, usage != nullptr ? usage : &ignored) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "a run did not end";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status;
}

class EndToEndTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const char* program = std::getenv("ORGLIST_PROGRAM");
    ASSERT_NE(program, nullptr) << "ORGLIST_PROGRAM is not set";
    program_ = fs::absolute(program);
    char folder[] = "/tmp/orglist-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    dir_ = folder;
    fs::permissions(dir_, fs::perms::all, fs::perm_options::replace);
    char aside[] = "/tmp/orglist-e2e-aside-XXXXXX";
    ASSERT_NE(::mkdtemp(aside), nullptr);
    aside_ = aside;
  }
  void TearDown() override {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
    if (!aside_.empty()) fs::remove_all(aside_, ignored);
  }

  void make_file(const Case& c) {
    const fs::path file = dir_ / c.file_name;
    switch (c.file) {
      case File::kMissing:
        break;
      case File::kDirectory:
        fs::create_directory(file);
        break;
      case File::kDanglingLink:
        fs::create_symlink(dir_ / "nowhere.txt", file);
        break;
      case File::kFifo:
        ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0) << std::strerror(errno);
        break;
      case File::kRegular:
      case File::kReadOnly:
      case File::kNotWritable:
      case File::kOnReadOnlyFilesystem:
      case File::kSparse1GiB: {
        std::ofstream(file, std::ios::binary) << c.file_bytes;
        if (c.file == File::kSparse1GiB) {
          ASSERT_EQ(::truncate(file.c_str(), off_t{1} << 30), 0);
        }
        ::chmod(file.c_str(), c.file == File::kReadOnly ? 0444 : 0644);
        // An mtime in the past, so that a write during the run would show.
        const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ::utimensat(AT_FDCWD, file.c_str(), times, 0);
        if (c.file == File::kOnReadOnlyFilesystem) mount_read_only();
        break;
      }
    }
  }

  // Where the program runs from: a copy in the temporary folder when it runs
  // as another user, who may not reach the build folder.
  std::string program_for(const Case& c) {
    if (!c.as_other_user) return program_.string();
    const fs::path copy = dir_ / program_.filename();
    fs::copy_file(program_, copy);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                              fs::perms::group_read | fs::perms::others_read);
    return copy.string();
  }

  // Starts `program` (through the launcher) in the temporary folder with
  // `in` and `out` as its standard input and output, -1 for a closed one.
  pid_t spawn(const std::string& program, const std::vector<std::string>& args, int in, int out,
              const Case& c, int err = -1) {
    std::vector<std::string> words = launcher_words();
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (::chdir(dir_.c_str()) != 0) ::_exit(126);
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(in, 0);
    ::dup2(out, 1);
    if (err >= 0) ::dup2(err, 2);
    if (c.input == Input::kClosed) ::close(0);
    if (c.output == Output::kClosed) ::close(1);
    if (c.stack_limit_kib > 0) {
      const rlimit stack{static_cast<rlim_t>(c.stack_limit_kib) * 1024,
                         static_cast<rlim_t>(c.stack_limit_kib) * 1024};
      if (::setrlimit(RLIMIT_STACK, &stack) != 0) ::_exit(124);
    }
    if (c.output == Output::kFileSizeLimitZero) {
      const rlimit none{0, 0};
      if (::setrlimit(RLIMIT_FSIZE, &none) != 0) ::_exit(124);
    }
    if (c.as_other_user) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
        ::_exit(125);
      }
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }

  // A second process that acts on zirk1.txt beside the program.
  struct Helper {
    pid_t pid = -1;
    int in = -1;
    int out = -1;

    std::string read_line() {
      std::string line;
      const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
      while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline &&
             read_available(out, line, std::chrono::milliseconds(100))) {
      }
      return line;
    }
    int wait() {
      close_fd(in);
      close_fd(out);
      const int status = wait_for_end(pid, std::chrono::steady_clock::now() + kRunLimit);
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
  };

  Helper start_helper(const char* action) {
    const char* helper = std::getenv("ORGLIST_HELPER");
    if (helper == nullptr) ADD_FAILURE() << "ORGLIST_HELPER is not set";
    Pipe in;
    Pipe out;
    Helper h;
    h.pid = spawn(fs::absolute(helper != nullptr ? helper : "").string(), {action, "zirk1.txt"},
                  in.read, out.write, Case{});
    close_fd(in.read);
    close_fd(out.write);
    h.in = in.write;
    h.out = out.read;
    return h;
  }

  // Writes the steps of `c.feed` into the FIFO `file` one at a time, waiting
  // after each for standard output to show what the step must bring out.
  void feed_fifo(const Case& c, const fs::path& file, int& out, std::string& stdout_bytes,
                 std::chrono::steady_clock::time_point deadline) {
    // Opening without blocking fails until the program has opened its end.
    int fifo = -1;
    while (fifo < 0 && std::chrono::steady_clock::now() < deadline) {
      fifo = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fifo < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(fifo, 0) << "the program never opened the FIFO";
    ::fcntl(fifo, F_SETFL, 0);
    ::signal(SIGPIPE, SIG_IGN);
    for (std::size_t i = 0; i < c.feed.size(); ++i) {
      write_all(fifo, c.feed[i].bytes);
      while (out >= 0 && stdout_bytes != c.feed[i].output &&
             std::chrono::steady_clock::now() < deadline &&
             read_available(out, stdout_bytes, std::chrono::milliseconds(100))) {
      }
      if (out >= 0) {
        EXPECT_EQ(stdout_bytes, c.feed[i].output) << "after feeding step " << i;
      }
      if (i == 0 && c.close_output_after_first_step) close_fd(out);
    }
    ::close(fifo);
  }

  // Does to zirk1.txt what the case asks while the run waits at the pause;
  // `expected` becomes what must be found there after the run.
  void act_at_pause(AtPause action, const fs::path& file, FileSnapshot& expected) {
    switch (action) {
      case AtPause::kNothing:
        break;
      case AtPause::kDelete:
        ASSERT_EQ(::unlink(file.c_str()), 0) << std::strerror(errno);
        expected = FileSnapshot{};
        break;
      case AtPause::kReplace: {
        const fs::path replacement = dir_ / "replacement.txt";
        std::ofstream(replacement, std::ios::binary) << "Replacement\n0\n";
        ASSERT_EQ(::rename(replacement.c_str(), file.c_str()), 0) << std::strerror(errno);
        expected = snapshot(file);
        break;
      }
      case AtPause::kHelperDeletes: {
        Helper deleter = start_helper("delete");
        EXPECT_EQ(deleter.wait(), 3) << "zirk1.txt could be deleted while the program held it";
        break;
      }
    }
  }

  // A file outside the program's folder holding `bytes`, opened as `flags` asks.
  int file_aside(const char* name, const std::string& bytes, int flags) {
    const fs::path path = aside_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return ::open(path.c_str(), flags | O_CLOEXEC);
  }

  // Holds a read lease on `file` from a second process, as a file server
  // does, and lets go 200 ms after the lease is broken. Returns that
  // process, or -1 where no lease can be taken.
  pid_t hold_lease(const fs::path& file) {
    Pipe ready;
    const pid_t pid = ::fork();
    if (pid == 0) {
      sigset_t broken;
      sigemptyset(&broken);
      sigaddset(&broken, SIGIO);
      ::sigprocmask(SIG_BLOCK, &broken, nullptr);
      const int fd = ::open(file.c_str(), O_RDONLY);
      const char ok = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0 ? 'y' : 'n';
      if (::write(ready.write, &ok, 1) != 1 || ok != 'y') ::_exit(2);
      const timespec limit{30, 0};
      if (::sigtimedwait(&broken, nullptr, &limit) != SIGIO) ::_exit(3);
      ::usleep(200000);
      ::fcntl(fd, F_SETLEASE, F_UNLCK);
      ::_exit(0);
    }
    close_fd(ready.write);
    char ok = 'n';
    if (::read(ready.read, &ok, 1) != 1 || ok != 'y') {
      int ignored;
      ::waitpid(pid, &ignored, 0);
      close_fd(ready.read);
      return -1;
    }
    close_fd(ready.read);
    return pid;
  }

  // Mounts the temporary folder over itself, read-only.
  void mount_read_only() {
    if (::mount(dir_.c_str(), dir_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      GTEST_SKIP() << "cannot mount here: " << std::strerror(errno);
    }
    mounted_ = true;
    ASSERT_EQ(::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
  }

  fs::path program_;
  fs::path dir_;
  fs::path aside_;  // files of the test's own, outside the program's folder
  bool mounted_ = false;
};

TEST_P(EndToEndTest, Run) {
  const Case& c = GetParam();
  if (c.posix_only && windows_target()) GTEST_SKIP() << "POSIX only";
  if (c.windows_only && !windows_target()) GTEST_SKIP() << "Windows only";
  if (c.as_other_user && !is_root()) GTEST_SKIP() << "needs root to run as another user";
  if (c.without_launcher && !launcher_words().empty()) GTEST_SKIP() << "not through a launcher";
  make_file(c);
  if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
  const fs::path file = dir_ / c.file_name;
  FileSnapshot before = snapshot(file);

  std::optional<Helper> holder;
  if (c.held_elsewhere) {
    holder.emplace(start_helper("hold"));
    ASSERT_EQ(holder->read_line(), "held\n") << "the helper could not hold the file";
  }

  pid_t lease_holder = -1;
  if (c.leased) {
    lease_holder = hold_lease(file);
    if (lease_holder < 0) GTEST_SKIP() << "no lease can be taken here";
  }

  Pipe in;
  Pipe out;
  int in_source = in.read;
  if (c.input == Input::kSeekableFile) in_source = file_aside("stdin", c.stdin_bytes, O_RDONLY);
  if (c.input == Input::kNonBlockingAfterPrompt) ::fcntl(in.read, F_SETFL, O_NONBLOCK);
  const bool enter_after_prompt =
      c.input == Input::kAfterPrompt || c.input == Input::kNonBlockingAfterPrompt;
  int out_target = out.write;
  int stdout_file = -1;
  if (c.output == Output::kDevFull) out_target = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (c.output == Output::kBrokenPipe) close_fd(out.read);
  if (c.output == Output::kFileSizeLimitZero) {
    stdout_file = file_aside("stdout", "", O_RDWR);
    out_target = ::dup(stdout_file);
  }
  if (c.output == Output::kAppendToTheFile) {
    out_target = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  }
  if (c.output == Output::kNonBlockingSlow) ::fcntl(out.write, F_SETFL, O_NONBLOCK);
  int stderr_file = c.expected_stderr ? file_aside("stderr", "", O_RDWR) : -1;
  const auto started = std::chrono::steady_clock::now();
  const auto deadline = started + kRunLimit;
  const pid_t pid = spawn(program_for(c), c.args, in_source, out_target, c, stderr_file);
  if (out_target != out.write) close_fd(out_target);
  close_fd(out.write);
  if (!enter_after_prompt) {
    write_all(in.write, c.stdin_bytes);
    close_fd(in.write);
  }

  std::string stdout_bytes;
  if (c.file == File::kFifo) feed_fifo(c, file, out.read, stdout_bytes, deadline);
  // A slow reader: the pipe fills up and stays full for a while.
  if (c.output == Output::kNonBlockingSlow) std::this_thread::sleep_for(std::chrono::seconds(1));

  bool open = out.read >= 0;
  while (open && std::chrono::steady_clock::now() < deadline) {
    open = read_available(out.read, stdout_bytes, std::chrono::milliseconds(100));
    if (enter_after_prompt && in.write >= 0 && stdout_bytes == c.expected_stdout) {
      // Everything is out: the run must now be waiting for Enter.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      int ignored;
      EXPECT_EQ(::waitpid(pid, &ignored, WNOHANG), 0) << "the run did not wait for Enter";
      act_at_pause(c.at_pause, file, before);
      write_all(in.write, c.stdin_bytes);
      close_fd(in.write);
    }
  }
  rusage usage{};
  const int status = wait_for_end(pid, deadline, &usage);
  const auto elapsed = std::chrono::steady_clock::now() - started;
  close_fd(in.write);
  if (holder) {
    write_all(holder->in, "\n");
    EXPECT_EQ(holder->wait(), 0);
  }
  if (lease_holder >= 0) {
    const int holder_status = wait_for_end(lease_holder, deadline);
    EXPECT_TRUE(WIFEXITED(holder_status) && WEXITSTATUS(holder_status) == 0)
        << "the lease was never broken";
  }
  if (stdout_file >= 0) {
    ::lseek(stdout_file, 0, SEEK_SET);
    while (read_available(stdout_file, stdout_bytes, std::chrono::milliseconds(100))) {
    }
    close_fd(stdout_file);
  }
  if (c.expected_stderr) {
    std::string stderr_bytes;
    ::lseek(stderr_file, 0, SEEK_SET);
    while (read_available(stderr_file, stderr_bytes, std::chrono::milliseconds(100))) {
    }
    close_fd(stderr_file);
    EXPECT_EQ(stderr_bytes, *c.expected_stderr);
  }

  if (c.stdout_prefix) {
    EXPECT_EQ(stdout_bytes.substr(0, c.expected_stdout.size()), c.expected_stdout);
  } else {
    EXPECT_EQ(stdout_bytes, c.expected_stdout);
  }
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), c.expected_status);
  if (c.stdin_left) {
    std::string left;
    if (c.input == Input::kNonBlockingAfterPrompt) ::fcntl(in.read, F_SETFL, 0);
    while (read_available(in_source, left, std::chrono::milliseconds(1000))) {
    }
    EXPECT_EQ(left, *c.stdin_left);
  }
  if (in_source != in.read) close_fd(in_source);
  if (c.file == File::kSparse1GiB) {
    // Only the first line's 50 bytes are needed: no reading through the file.
    EXPECT_LT(elapsed, std::chrono::seconds(10));
    if (launcher_words().empty()) {
      EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "KiB at peak";
    }
  }
  FileSnapshot after = snapshot(file);
  if (c.file == File::kFifo) {
    // Feeding a FIFO updates its times; only the feeding wrote to it.
    before.mtime = after.mtime = before.ctime = after.ctime = timespec{};
  }
  EXPECT_TRUE(after == before) << "zirk1.txt was changed";
  close_fd(in.read);
  close_fd(out.read);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEndTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
