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
};

enum class Input {
  kPipe,         // stdin_bytes, then the end of the data
  kAfterPrompt,  // stdin_bytes arrive only once the prompt is out and the run waits
  kClosed,
};

enum class Output {
  kPipe,
  kClosed,
  kDevFull,
  kBrokenPipe,  // a pipe whose reading end is closed before the run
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
  bool held_elsewhere = false;   // another process holds the file, sharing nothing
  bool delete_at_pause = false;  // another process tries to delete the file at the pause
};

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
     .delete_at_pause = true},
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
    {.name = "stdout_full_missing_file",
     .file = File::kMissing,
     .output = Output::kDevFull,
     .expected_status = 1,
     .posix_only = true},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The state of "zirk1.txt" that a run must leave as it found it.
struct FileSnapshot {
  bool exists = false;
  mode_t mode = 0;
  timespec mtime{};
  std::string content;

  bool operator==(const FileSnapshot& o) const {
    return exists == o.exists && mode == o.mode && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && content == o.content;
  }
};

FileSnapshot snapshot(const fs::path& path) {
  FileSnapshot s;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.mode = st.st_mode;
  s.mtime = st.st_mtim;
  if (S_ISREG(st.st_mode)) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    s.content = bytes.str();
  }
  return s;
}

bool is_root() { return ::geteuid() == 0; }
bool windows_target() {
  const char* target = std::getenv("ORGLIST_TARGET");
  return target != nullptr && std::string(target) == "windows";
}

std::vector<std::string> launcher_words() {
  std::vector<std::string> words;
  if (const char* launcher = std::getenv("ORGLIST_LAUNCHER")) {
    std::istringstream in(launcher);
    for (std::string w; in >> w;) words.push_back(w);
  }
  return words;
}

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

// Waits for `pid` to end, killing it at `deadline`; returns its wait status.
int wait_for_end(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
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
  }
  void TearDown() override {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

  void make_file(const Case& c) {
    const fs::path file = dir_ / "zirk1.txt";
    switch (c.file) {
      case File::kMissing:
        break;
      case File::kDirectory:
        fs::create_directory(file);
        break;
      case File::kDanglingLink:
        fs::create_symlink(dir_ / "nowhere.txt", file);
        break;
      case File::kRegular:
      case File::kReadOnly:
      case File::kNotWritable:
      case File::kOnReadOnlyFilesystem: {
        std::ofstream(file, std::ios::binary) << c.file_bytes;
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
              const Case& c) {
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
    if (c.input == Input::kClosed) ::close(0);
    if (c.output == Output::kClosed) ::close(1);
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
  bool mounted_ = false;
};

TEST_P(EndToEndTest, Run) {
  const Case& c = GetParam();
  if (c.posix_only && windows_target()) GTEST_SKIP() << "POSIX only";
  if (c.windows_only && !windows_target()) GTEST_SKIP() << "Windows only";
  if (c.as_other_user && !is_root()) GTEST_SKIP() << "needs root to run as another user";
  make_file(c);
  if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
  const FileSnapshot before = snapshot(dir_ / "zirk1.txt");

  std::optional<Helper> holder;
  if (c.held_elsewhere) {
    holder.emplace(start_helper("hold"));
    ASSERT_EQ(holder->read_line(), "held\n") << "the helper could not hold the file";
  }

  Pipe in;
  Pipe out;
  int out_target = out.write;
  if (c.output == Output::kDevFull) out_target = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (c.output == Output::kBrokenPipe) close_fd(out.read);
  const pid_t pid = spawn(program_for(c), {}, in.read, out_target, c);
  if (out_target != out.write) close_fd(out_target);
  close_fd(out.write);
  if (c.input != Input::kAfterPrompt) {
    write_all(in.write, c.stdin_bytes);
    close_fd(in.write);
  }

  std::string stdout_bytes;
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  bool open = out.read >= 0;
  while (open && std::chrono::steady_clock::now() < deadline) {
    open = read_available(out.read, stdout_bytes, std::chrono::milliseconds(100));
    if (c.input == Input::kAfterPrompt && in.write >= 0 && stdout_bytes == c.expected_stdout) {
      // Everything is out: the run must now be waiting for Enter.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      int ignored;
      EXPECT_EQ(::waitpid(pid, &ignored, WNOHANG), 0) << "the run did not wait for Enter";
      if (c.delete_at_pause) {
        Helper deleter = start_helper("delete");
        EXPECT_EQ(deleter.wait(), 3) << "zirk1.txt could be deleted while the program held it";
      }
      write_all(in.write, c.stdin_bytes);
      close_fd(in.write);
    }
  }
  const int status = wait_for_end(pid, deadline);
  close_fd(in.write);
  if (holder) {
    write_all(holder->in, "\n");
    EXPECT_EQ(holder->wait(), 0);
  }

  EXPECT_EQ(stdout_bytes, c.expected_stdout);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), c.expected_status);
  if (c.stdin_left) {
    std::string left;
    while (read_available(in.read, left, std::chrono::milliseconds(1000))) {
    }
    EXPECT_EQ(left, *c.stdin_left);
  }
  EXPECT_TRUE(snapshot(dir_ / "zirk1.txt") == before) << "zirk1.txt was changed";
  close_fd(in.read);
  close_fd(out.read);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEndTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
