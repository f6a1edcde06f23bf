// The program on a pseudo-terminal, as a person at a terminal sees it: the
// fixture of the terminal cases. Each case runs the built program on a
// pseudo-terminal in a fresh temporary folder, with the locale C.UTF-8,
// types at it as a person would, and checks what the screen shows.
#ifndef ORGLIST_TESTS_TERMINAL_SESSION_H_
#define ORGLIST_TESTS_TERMINAL_SESSION_H_

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "program_under_test.h"

namespace orglist::testing {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

// The prompt's whole line: the screen is checked once it is all there.
inline const std::string kPrompt = "Press <enter> to continue ...\n";

// What the screen shows, as lines: control sequences (cursor, title) and
// carriage returns are dropped, as they move the cursor but write nothing.
inline std::string screen_text(const std::string& raw) {
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\r') continue;
    if (c != '\x1b' || i + 1 == raw.size()) {
      text += c;
      continue;
    }
    const char kind = raw[++i];
    if (kind == '[') {  // ESC [ parameters, ended by a letter
      while (i + 1 < raw.size() && !std::isalpha(static_cast<unsigned char>(raw[i + 1]))) ++i;
      ++i;
    } else if (kind == ']') {  // ESC ] text, ended by BEL
      while (i + 1 < raw.size() && raw[i + 1] != '\x07') ++i;
      ++i;
    } else if (kind == '(' || kind == ')') {  // a character set: one more byte
      ++i;
    }
  }
  return text;
}

inline bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* program = std::getenv("ORGLIST_PROGRAM");
    ASSERT_NE(program, nullptr) << "ORGLIST_PROGRAM is not set";
    program_ = fs::absolute(program);
    char folder[] = "/tmp/orglist-pty-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    dir_ = folder;
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int ignored;
      ::waitpid(pid_, &ignored, 0);
    }
    if (master_ >= 0) ::close(master_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  void write_file(const std::string& bytes) {
    std::ofstream(dir_ / "zirk1.txt", std::ios::binary) << bytes;
  }

  // Starts `words` on a new terminal of 120 columns, in the temporary folder,
  // with the locale C.UTF-8 unless `locale` names other settings
  // ("NAME=VALUE", each replacing LC_ALL's).
  void start(std::vector<std::string> words, std::vector<std::string> locale = {}) {
    winsize size{};
    size.ws_row = 40;
    size.ws_col = 120;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    ASSERT_GE(pid_, 0) << std::strerror(errno);
    if (pid_ == 0) {
      std::vector<char*> argv;
      for (std::string& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      if (::chdir(dir_.c_str()) != 0) ::_exit(126);
      for (const char* name : {"LANGUAGE", "LC_MESSAGES"}) ::unsetenv(name);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      if (!locale.empty()) {
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) ::unsetenv(name);
      }
      for (const std::string& setting : locale) {
        const std::size_t eq = setting.find('=');
        ::setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
      }
      ::setenv("TERM", "xterm", 1);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
  }

  // Starts the program itself, through the launcher.
  void start_program(const std::vector<std::string>& args = {},
                     const std::vector<std::string>& locale = {}) {
    std::vector<std::string> words = launcher_words();
    words.push_back(program_.string());
    words.insert(words.end(), args.begin(), args.end());
    start(words, locale);
  }

  // Reads the terminal until its screen text holds `text`, from the
  // character `from` of that text on; false if the terminal closes first, or
  // the run hangs.
  bool wait_for(const std::string& text, std::size_t from = 0) {
    const auto deadline = steady_clock::now() + kHangGuard;
    while (screen_text(raw_).find(text, from) == std::string::npos) {
      if (steady_clock::now() >= deadline || !read_some(std::chrono::milliseconds(100))) {
        return screen_text(raw_).find(text, from) != std::string::npos;
      }
    }
    return true;
  }

  bool read_some(std::chrono::milliseconds timeout) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return true;
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;  // the terminal closed: everyone on it is gone
    raw_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  void type(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Waits for the run to end and reads all it showed: until the terminal
  // closes, when everyone on it is gone, a console that the launcher set up
  // on it too. Its exit status, or -1 if it did not end on its own.
  int finish() {
    const auto deadline = steady_clock::now() + kHangGuard;
    while (read_some(std::chrono::milliseconds(100))) {
      if (steady_clock::now() >= deadline) break;
    }
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid_, &status, WNOHANG)) == 0) {
      if (steady_clock::now() >= deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (ended != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Presses Enter, as a terminal sends it: CR, and waits for the run to end;
  // its exit status as finish() gives it. A console that the launcher sets up
  // takes the terminal over only after the prompt may have shown, and what
  // was typed before then never reaches the program: Enter waits for it.
  int press_enter() {
    if (windows_target()) wait_for_console();
    type("\r");
    return finish();
  }

  // Waits until a console has the terminal: it reads each key as it comes,
  // not lines. Returns at once if the terminal closes, or the run hangs.
  void wait_for_console() {
    const auto deadline = steady_clock::now() + kHangGuard;
    termios mode{};
    while (::tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ICANON) != 0 &&
           steady_clock::now() < deadline) {
      if (!read_some(std::chrono::milliseconds(10))) return;
    }
  }

  // Waits until the run has nothing left to do but wait for what is typed,
  // and tells whether it is still there.
  bool waits_for_typing() {
    wait_until_asleep(pid_);
    siginfo_t ended{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           ended.si_pid == 0;
  }

  std::string screen() const { return screen_text(raw_); }

  // Runs the program with `args` and `locale` settings to its end and gives
  // the screen's text.
  std::string screen_of_run(const std::vector<std::string>& args,
                            const std::vector<std::string>& locale) {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    raw_.clear();
    start_program(args, locale);
    last_status_ = finish();
    return screen();
  }
  int last_status_ = -1;

  // Runs the POSIX shell `script` on a new terminal to its end, with the
  // program, through the launcher, as its "$@", and gives its status.
  int status_of_shell_run(const std::string& script) {
    std::vector<std::string> words = {"/bin/sh", "-c", script, "sh"};
    for (const std::string& w : launcher_words()) words.push_back(w);
    words.push_back(program_.string());
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    raw_.clear();
    start(words);
    return finish();
  }

  fs::path program_;
  fs::path dir_;
  pid_t pid_ = -1;
  int master_ = -1;
  std::string raw_;
};

// A file with more findings than a listing shows after it: seven, an error
// among them.
inline const std::string kSevenFindings =
    "S \n1\nC \n5\nD1 \nD2 \nD3 \nD4 \n" + std::string(50, 'x') + "\n";

}  // namespace orglist::testing

#endif  // ORGLIST_TESTS_TERMINAL_SESSION_H_
