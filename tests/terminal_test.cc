// The program as a person at a terminal sees it: each case runs the built
// program on a pseudo-terminal in a fresh temporary folder, with the locale
// C.UTF-8, types at it as a person would, and checks what the screen shows.
//
// ORGLIST_PROGRAM, ORGLIST_LAUNCHER and ORGLIST_TARGET=windows mean what they
// mean for the end-to-end cases. A Windows program gets a console on the
// terminal from its launcher.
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

namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

// The prompt's whole line: the screen is checked once it is all there.
const std::string kPrompt = "Press <enter> to continue ...\n";

using orglist::testing::kHangGuard;
using orglist::testing::launcher_words;
using orglist::testing::wait_until_asleep;
using orglist::testing::windows_target;

// What the screen shows, as lines: control sequences (cursor, title) and
// carriage returns are dropped, as they move the cursor but write nothing.
std::string screen_text(const std::string& raw) {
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

bool ends_with(const std::string& text, const std::string& end) {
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
      ::setenv("LC_ALL", "C.UTF-8", 1);
      if (!locale.empty()) {
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG", "LANGUAGE"}) ::unsetenv(name);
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

  // Reads the terminal until its screen text holds `text`; false if the
  // terminal closes first, or the run hangs.
  bool wait_for(const std::string& text) {
    const auto deadline = steady_clock::now() + kHangGuard;
    while (screen_text(raw_).find(text) == std::string::npos) {
      if (steady_clock::now() >= deadline || !read_some(std::chrono::milliseconds(100))) {
        return screen_text(raw_).find(text) != std::string::npos;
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

  std::string screen_of_run(const std::vector<std::string>& args,
                            const std::vector<std::string>& locale);
  int last_status_ = -1;

  fs::path program_;
  fs::path dir_;
  pid_t pid_ = -1;
  int master_ = -1;
  std::string raw_;
};

TEST_F(TerminalTest, ExampleSchoolShowsAsChineseBeforeTheWait) {
  std::ifstream example(ORGLIST_EXAMPLE_FILE, std::ios::binary);
  std::ostringstream bytes;
  bytes << example.rdbuf();
  write_file(bytes.str());
  start_program();
  ASSERT_TRUE(wait_for(kPrompt)) << screen();
  // The listing is all the screen shows, apart from what a launcher may have
  // said ahead of it.
  EXPECT_PRED2(ends_with, screen(),
               "學校名稱: 國立山海大學\n"
               "  學院名稱: 文學院\n"
               "    學系名稱: 中國文學系\n"
               "    學系名稱: 歷史學系\n"
               "    學系名稱: 哲學系\n"
               "  學院名稱: 理學院\n"
               "    學系名稱: 數學系\n"
               "    學系名稱: 物理學系\n"
               "  學院名稱: 海洋學院\n"
               "    學系名稱: 海洋生物學系\n"
               "Press <enter> to continue ...\n");
  EXPECT_TRUE(waits_for_typing()) << "the run did not wait for Enter";
  EXPECT_EQ(press_enter(), 0);
}

// The example saved as UTF-8, as Notepad saves it today, and run as a
// double-click runs it: with no option, it lists as Chinese all the same.
TEST_F(TerminalTest, SchoolSavedAsUtf8ShowsAsChineseWithNoOption) {
  write_file(
      "國立山海大學\r\n3\r\n文學院\r\n3\r\n中國文學系\r\n歷史學系\r\n哲學系\r\n"
      "理學院\r\n2\r\n數學系\r\n物理學系\r\n海洋學院\r\n1\r\n海洋生物學系\r\n");
  start_program();
  ASSERT_TRUE(wait_for(kPrompt)) << screen();
  EXPECT_PRED2(ends_with, screen(),
               "學校名稱: 國立山海大學\n"
               "  學院名稱: 文學院\n"
               "    學系名稱: 中國文學系\n"
               "    學系名稱: 歷史學系\n"
               "    學系名稱: 哲學系\n"
               "  學院名稱: 理學院\n"
               "    學系名稱: 數學系\n"
               "    學系名稱: 物理學系\n"
               "  學院名稱: 海洋學院\n"
               "    學系名稱: 海洋生物學系\n"
               "Press <enter> to continue ...\n");
  EXPECT_EQ(press_enter(), 0);
  // A simplified character shows as "?" in the listing, and as itself in
  // the check, in either language.
  write_file("國立资讯大學\n0\n");
  EXPECT_NE(screen_of_run({"--no-pause"}, {}).find("學校名稱: 國立??大學\n"), std::string::npos)
      << screen();
  // (What comes first on a line: a console wraps it at the terminal's width.)
  EXPECT_NE(screen_of_run({"--check"}, {})
                .find("zirk1.txt:1: error: the character \"资\" (U+8D44) at column 5 is not in"),
            std::string::npos)
      << screen();
  EXPECT_EQ(last_status_, 3);
  // LANG speaks for a Windows program as well, on a terminal that shows UTF-8.
  const std::vector<std::string> chinese =
      windows_target() ? std::vector<std::string>{"LC_ALL=C.UTF-8", "LANG=zh_TW.UTF-8"}
                       : std::vector<std::string>{"LANG=zh_TW.UTF-8"};
  EXPECT_NE(screen_of_run({"--check"}, chinese).find("第 5 欄的字「资」（U+8D44）"),
            std::string::npos)
      << screen();
}

TEST_F(TerminalTest, LoneLeadByteShowsAsOneReplacementCharacter) {
  // A 49-byte name whose last byte starts a character that the line cut off.
  write_file("S\n2\n" + std::string(48, 'n') + "\xA4\n0\nC2\n0\n");
  start_program();
  ASSERT_TRUE(wait_for(kPrompt)) << screen();
  EXPECT_NE(screen().find("學校名稱: S\n"
                          "  學院名稱: " +
                          std::string(48, 'n') +
                          "\xEF\xBF\xBD\n"
                          "  學院名稱: C2\n"
                          // The cut character is a mistake the check would find.
                          "orglist: zirk1.txt has mistakes that the listing does not show; see "
                          "them with: orglist --check zirk1.txt\n"
                          "Press <enter> to continue ...\n"),
            std::string::npos)
      << screen();
  EXPECT_EQ(press_enter(), 0);
}

TEST_F(TerminalTest, UserDefinedCharactersShowInThePrivateUseArea) {
  // A school's own characters (FA40, 8140), as Windows maps them, and a pair
  // that code page 950 leaves unmapped.
  write_file("\xB0\xEA\xA5\xDF\xFA\x40\x81\x40\xA3\xC0\n0\n");
  EXPECT_NE(screen_of_run({"--no-pause"}, {}).find("學校名稱: 國立\uE000\uEEB8\uFFFD\n"),
            std::string::npos)
      << screen();
  // The same characters read from UTF-8 show the same.
  write_file("國立\uE000\uEEB8\n0\n");
  EXPECT_NE(screen_of_run({"--no-pause", "--input-encoding=utf-8"}, {})
                .find("學校名稱: 國立\uE000\uEEB8\n"),
            std::string::npos)
      << screen();
}

TEST_F(TerminalTest, LoneLeadByteLeavesTheSpelledOutControlWhole) {
  // A lead byte without its second byte before an ESC in a name, and before
  // a TAB in the text after a count: the backslash that follows it is not
  // taken for its second byte.
  write_file("S\xA4\x1B]0;t\x07\n0 \xA4\t\n");
  EXPECT_NE(screen_of_run({"--no-pause"}, {}).find("學校名稱: S\xEF\xBF\xBD\\x1B]0;t\\x07\n"),
            std::string::npos)
      << screen();
  EXPECT_EQ(last_status_, 0);
  EXPECT_NE(screen_of_run({"--check"}, {}).find("is ignored: \" \xEF\xBF\xBD\\x09\"\n"),
            std::string::npos)
      << screen();
  EXPECT_EQ(last_status_, 3);
}

TEST_F(TerminalTest, FailureMessageShowsAsChinese) {
  start_program();
  ASSERT_TRUE(wait_for(kPrompt)) << screen();
  EXPECT_NE(screen().find("無法開啟 zirk1.txt\norglist: cannot open zirk1.txt: no such file\n"
                          "Press <enter> to continue ...\n"),
            std::string::npos)
      << screen();
  EXPECT_EQ(press_enter(), 1);
}

TEST_F(TerminalTest, ForcedBig5ReachesTheTerminalAsItIs) {
  if (windows_target()) GTEST_SKIP() << "a console shows Big5 bytes through its code page";
  write_file("S\n0\n");
  std::vector<std::string> words = launcher_words();
  words.push_back(program_.string());
  words.push_back("--encoding=big5");
  start(words);
  ASSERT_TRUE(wait_for(kPrompt)) << screen();
  EXPECT_NE(screen().find("\xBE\xC7\xAE\xD5\xA6\x57\xBA\xD9: S\n"), std::string::npos) << screen();
  EXPECT_EQ(press_enter(), 0);
}

TEST_F(TerminalTest, DataCannotDriveTheTerminal) {
  if (windows_target()) GTEST_SKIP() << "the console has a case of its own";
  // A title, the clipboard, a status request whose answer the terminal would
  // type into the program, a backspace and a lone CR that overwrite.
  write_file(
      "S\x1b]0;PWNED\x07\n1\n\x1b]52;c;cm0gLXJmIH4K\x07"
      "C\x1b[6n\bX\rY\n0\n");
  start_program();
  ASSERT_TRUE(wait_for(kPrompt)) << screen();
  EXPECT_EQ(raw_.find("\x1b]"), std::string::npos) << raw_;
  EXPECT_EQ(raw_.find("\x1b[6n"), std::string::npos) << raw_;
  EXPECT_EQ(raw_.find('\b'), std::string::npos) << raw_;
  EXPECT_NE(screen().find("學校名稱: S\\x1B]0;PWNED\\x07\n"
                          "  學院名稱: \\x1B]52;c;cm0gLXJmIH4K\\x07C\\x1B[6n\\x08X\\x0DY\n"),
            std::string::npos)
      << screen();
  EXPECT_EQ(press_enter(), 0);
}

TEST_F(TerminalTest, CheckQuotesCannotDriveTheTerminalEither) {
  if (windows_target()) GTEST_SKIP() << "the console has a case of its own";
  // A C1 control introducer as a byte, and as code page 950 decodes 0x80.
  write_file(
      "S\n0 \x9b"
      "31m\x80\n");
  start_program({"--check"});
  EXPECT_EQ(finish(), 3);  // 0x9B without a second byte is not Big5
  EXPECT_EQ(raw_.find("\xc2\x80"), std::string::npos) << raw_;
  EXPECT_EQ(raw_.find("\x9b"), std::string::npos) << raw_;
  EXPECT_NE(screen().find("\\x9B31m\\x80"), std::string::npos) << screen();
}

TEST_F(TerminalTest, LocaleNamedButNotInstalledStillShowsChinese) {
  if (windows_target()) GTEST_SKIP() << "a console has no locale";
  write_file("\xB0\xEA\xA5\xDF\n0\n");  // 國立
  for (const std::vector<std::string>& locale : {std::vector<std::string>{"LANG=zh_TW.UTF-8"},
                                                 {"LC_ALL=en_US.utf8", "LANG=C"},
                                                 {"LC_CTYPE=zh_TW.UTF-8@someday"}}) {
    SCOPED_TRACE(locale[0]);
    raw_.clear();
    start_program({"--no-pause"}, locale);
    EXPECT_EQ(finish(), 0);
    EXPECT_NE(screen().find("學校名稱: 國立\n"), std::string::npos) << screen();
    ::close(master_);
    master_ = -1;
  }
}

TEST_F(TerminalTest, FileNamesShowAsTheSystemGaveThem) {
  if (windows_target()) GTEST_SKIP() << "the console has a case of its own";
  // A UTF-8 name of 244 bytes, long enough that no message had room for it.
  std::string long_name;
  for (int i = 0; i < 80; ++i) long_name += "學";
  long_name += ".txt";
  std::ofstream(dir_ / "學校.txt", std::ios::binary) << "S\n0\n";
  start_program({"--check", "學校.txt"});
  EXPECT_EQ(finish(), 0);
  EXPECT_NE(screen().find("學校.txt: no problems found"), std::string::npos) << screen();

  ::close(master_);
  raw_.clear();
  start_program({"--check", long_name});
  EXPECT_EQ(finish(), 1);
  EXPECT_NE(screen().find(long_name + ": error: cannot open it: no such file\n"), std::string::npos)
      << screen();

  ::close(master_);
  raw_.clear();
  start_program({"--no-pause", long_name});
  EXPECT_EQ(finish(), 1);
  EXPECT_NE(screen().find("無法開啟 " + long_name + "\n"), std::string::npos) << screen();
}

TEST_F(TerminalTest, OrganisationPipedInWaitsForEnterAtTheTerminal) {
  if (windows_target()) GTEST_SKIP() << "the pipe is made by a POSIX shell";
  std::vector<std::string> words = {"/bin/sh", "-c", "printf 'S\\n1\\nC\\n0\\n' | \"$@\" -", "sh"};
  for (const std::string& w : launcher_words()) words.push_back(w);
  words.push_back(program_.string());
  start(words);
  ASSERT_TRUE(wait_for(kPrompt)) << screen();
  EXPECT_NE(screen().find("學校名稱: S\n  學院名稱: C\nPress <enter> to continue ...\n"),
            std::string::npos)
      << screen();
  EXPECT_TRUE(waits_for_typing()) << "the run did not wait for Enter";
  EXPECT_EQ(press_enter(), 0);
}

// Runs the program with `args` and `locale` settings to its end and gives
// the screen's text.
std::string TerminalTest::screen_of_run(const std::vector<std::string>& args,
                                        const std::vector<std::string>& locale) {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
  raw_.clear();
  start_program(args, locale);
  last_status_ = finish();
  return screen();
}

TEST_F(TerminalTest, SpeaksTheUsersLanguage) {
  struct Setting {
    std::vector<std::string> locale;
    bool chinese;
  };
  std::vector<Setting> settings = {
      {{"LANG=zh_TW.UTF-8"}, true},  // whether or not the locale is installed
      {{"LANG=C"}, false},
      {{"LANG=en_US.UTF-8"}, false},
      {{"LANGUAGE=en", "LANG=zh_TW.UTF-8"}, false},
      {{"LANGUAGE=zh_TW:en", "LANG=en_US.UTF-8"}, true},
  };
  if (windows_target()) {
    // The console shows UTF-8 on a C.UTF-8 terminal; LANG, where it is set,
    // speaks for the program. Each run starts a console: three settings tell
    // enough.
    settings = {{{"LC_ALL=C.UTF-8", "LANG=zh_TW.UTF-8"}, true},
                {{"LC_ALL=C.UTF-8", "LANG=C"}, false},
                {{"LC_ALL=C.UTF-8", "LANGUAGE=zh_TW:en", "LANG=en_US.UTF-8"}, true}};
    // Without LANG, the language Windows speaks to the user: Chinese (Taiwan)
    // where the emulation layer finds that locale (tools/run_tests.sh makes it).
    if (const char* locales = std::getenv("ORGLIST_ZH_TW_LOCPATH")) {
      settings.push_back(
          {{"LC_CTYPE=C.UTF-8", "LC_MESSAGES=zh_TW.UTF-8", std::string("LOCPATH=") + locales},
           true});
      settings.push_back(
          {{"LC_CTYPE=C.UTF-8", "LC_MESSAGES=en_US.UTF-8", std::string("LOCPATH=") + locales},
           false});
    }
  }
  for (const Setting& setting : settings) {
    SCOPED_TRACE(setting.locale[setting.locale.size() > 1 ? 1 : 0]);
    const bool zh = setting.chinese;
    EXPECT_NE(
        screen_of_run({"--help"}, setting.locale)
            .find(zh ? "用法：orglist [選項]... [檔案]\n" : "Usage: orglist [OPTION]... [FILE]\n"),
        std::string::npos)
        << screen();
    EXPECT_EQ(last_status_, 0);
    EXPECT_NE(screen_of_run({"--bogus"}, setting.locale)
                  .find(zh ? "orglist: 不認得的選項：「--bogus」；用法請看 orglist --help\n"
                           : "orglist: an unknown option: '--bogus'; see 'orglist --help'\n"),
              std::string::npos)
        << screen();
    EXPECT_EQ(last_status_, 64);
    EXPECT_NE(screen_of_run({"--check", "nothere.txt"}, setting.locale)
                  .find(zh ? "nothere.txt: error: 無法開啟：找不到這個檔案\n"
                           : "nothere.txt: error: cannot open it: no such file\n"),
              std::string::npos)
        << screen();
    EXPECT_EQ(last_status_, 1);
  }
}

TEST_F(TerminalTest, HintAfterAListingWithMistakesOnlyOnATerminal) {
  if (windows_target()) GTEST_SKIP() << "the shell that redirects is a POSIX one";
  const std::string hint =
      "orglist: zirk1.txt has mistakes that the listing does not show; see them with: orglist "
      "--check zirk1.txt\n";
  // Four departments under a count of 3.
  write_file("S\n2\nC1\n3\nD1\nD2\nD3\nD4\nC2\n0\n");
  EXPECT_NE(screen_of_run({"--no-pause"}, {}).find(hint), std::string::npos) << screen();
  EXPECT_EQ(last_status_, 0);
  // Standard error elsewhere: not a word more, and standard output as ever.
  std::vector<std::string> words = {"/bin/sh", "-c", "\"$@\" --no-pause 2>/dev/null", "sh"};
  for (const std::string& w : launcher_words()) words.push_back(w);
  words.push_back(program_.string());
  ::close(master_);
  raw_.clear();
  start(words);
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(screen().find("orglist:"), std::string::npos) << screen();
  EXPECT_NE(screen().find("  學院名稱: D4\n"), std::string::npos) << screen();
  // A clean file: no hint.
  write_file("S\n1\nC1\n1\nD1\n");
  EXPECT_EQ(screen_of_run({"--no-pause"}, {}).find("orglist:"), std::string::npos) << screen();
  // A file that cannot be opened says why.
  EXPECT_NE(screen_of_run({"--no-pause", "nothere.txt"}, {})
                .find("無法開啟 nothere.txt\norglist: cannot open nothere.txt: no such file\n"),
            std::string::npos)
      << screen();
  EXPECT_EQ(last_status_, 1);
}

// The hint judges the file that was listed, through the open it was listed
// from, whatever the name leads to by then. The listing goes into a pipe whose
// reader acts on the name once it has read the first line; the listing
// outgrows any pipe's buffer, so it is still being written then.
TEST_F(TerminalTest, HintJudgesTheFileThatWasListed) {
  if (windows_target()) GTEST_SKIP() << "the name is swapped by a POSIX shell";
  const std::string hint =
      "orglist: zirk1.txt has mistakes that the listing does not show; see them with: orglist "
      "--check";
  std::string departments;
  for (int i = 0; i < 60000; ++i) departments += "dept\n";
  const std::string clean = "S\n1\nC\n60001\n" + departments + "last\n";
  // The last name is 50 bytes: an error.
  const std::string broken = "S\n1\nC\n60001\n" + departments + std::string(50, 'n') + "\n";
  // 20 characters, 60 bytes of UTF-8 but 40 of Big5: a mistake only when the
  // file is not read as UTF-8.
  std::string xue20;
  for (int i = 0; i < 20; ++i) xue20 += "\xE5\xAD\xB8";
  const std::string clean_utf8 = "S\n1\nC\n60001\n" + departments + xue20 + "\n";
  const std::string broken_at_start = std::string(50, 'n') + "\n0\n";
  const std::string broken_utf8 = "S\n1\nC\n60001\n" + departments + xue20 + xue20 + "\n";
  const struct {
    const char* name;
    const std::string& listed;
    const char* options;
    const char* act;   // on the name, once the first line has come out
    std::string hint;  // "" for none
    off_t size = 0;    // if set, the file is made this long with zero bytes
  } cases[] = {
      {"fifo_swapped_in", clean, "", "mkfifo f && mv f zirk1.txt", ""},
      {"device_swapped_in", clean, "", "ln -s /dev/zero z && mv z zirk1.txt", ""},
      {"broken_file_swapped_in", clean, "", "printf 'S\\n2\\n' > b && mv b zirk1.txt", ""},
      {"file_grew_while_listed", broken, "", "echo more >> zirk1.txt", ""},
      {"broken_file_left_alone", broken, "", ":", hint + " zirk1.txt\n"},
      {"utf8_file_read_as_utf8", clean_utf8, "-i utf-8", ":", ""},
      {"broken_utf8_file", broken_utf8, "-i utf-8", ":",
       hint + " --input-encoding=utf-8 zirk1.txt\n"},
      // Checked up to 16 MiB, and not beyond.
      {"broken_file_of_16_mib", broken_at_start, "", ":", hint + " zirk1.txt\n", 16 << 20},
      {"broken_file_over_16_mib", broken_at_start, "", ":", "", (16 << 20) + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove(dir_ / "zirk1.txt", ignored);
    write_file(c.listed);
    if (c.size > 0) {
      ASSERT_EQ(::truncate((dir_ / "zirk1.txt").c_str(), c.size), 0);
    }
    const std::string script = std::string("{ \"$@\" --no-pause ") + c.options +
                               " zirk1.txt; echo \"status: $?\" >&2; } | "
                               "{ IFS= read -r first; " +
                               c.act + "; cat > /dev/null; echo \"swapped\" >&2; }";
    std::vector<std::string> words = {"/bin/sh", "-c", script, "sh"};
    for (const std::string& w : launcher_words()) words.push_back(w);
    words.push_back(program_.string());
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    raw_.clear();
    start(words);
    EXPECT_EQ(finish(), 0) << screen();
    EXPECT_NE(screen().find("status: 0\n"), std::string::npos) << screen();
    EXPECT_NE(screen().find("swapped\n"), std::string::npos) << screen();
    if (c.hint.empty()) {
      EXPECT_EQ(screen().find("orglist:"), std::string::npos) << screen();
    } else {
      EXPECT_NE(screen().find(c.hint), std::string::npos) << screen();
    }
  }
}

// The command that the hint shows runs as it is shown, pasted into a shell in
// the same folder: it checks the file and finds its errors.
TEST_F(TerminalTest, HintCommandRunsAsShown) {
  if (windows_target()) GTEST_SKIP() << "the command is run by a POSIX shell";
  // `orglist` on the path is the program under test.
  const fs::path bin = dir_ / "bin";
  fs::create_directory(bin);
  {
    std::ofstream wrapper(bin / "orglist");
    wrapper << "#!/bin/sh\nexec";
    for (const std::string& w : launcher_words()) wrapper << " '" << w << "'";
    wrapper << " '" << program_.string() << "' \"$@\"\n";
  }
  fs::permissions(bin / "orglist", fs::perms::owner_all);
  const std::string see = "see them with: ";
  for (const std::string name : {"my school.txt", "-x.txt", "it's.txt", "a\"b$c`d\\e.txt"}) {
    SCOPED_TRACE(name);
    std::ofstream(dir_ / name, std::ios::binary) << "S\n2\nC\n0\n";  // one college short
    screen_of_run({"--no-pause", "--", name}, {});
    ASSERT_EQ(last_status_, 0) << screen();
    const std::size_t at = screen().find(see);
    ASSERT_NE(at, std::string::npos) << screen();
    const std::size_t end = screen().find('\n', at);
    const std::string command = screen().substr(at + see.size(), end - at - see.size());
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(126);
      ::setenv("PATH", (bin.string() + ":" + std::getenv("PATH")).c_str(), 1);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3)
        << command << " ended with " << status;
  }
}

TEST_F(TerminalTest, ClosedStandardInputCannotBeListed) {
  if (windows_target()) GTEST_SKIP() << "standard input is closed by a POSIX shell";
  std::vector<std::string> words = {"/bin/sh", "-c", "\"$@\" --no-pause - <&-", "sh"};
  for (const std::string& w : launcher_words()) words.push_back(w);
  words.push_back(program_.string());
  start(words);
  EXPECT_EQ(finish(), 1);
  EXPECT_NE(screen().find("無法開啟 -\norglist: cannot open -: standard input is closed\n"),
            std::string::npos)
      << screen();
}

TEST_F(TerminalTest, CheckFindingsInTheUsersLanguage) {
  write_file("S\n2\nC1\n0\n\nC2\n0\n");
  const std::vector<std::string> chinese =
      windows_target() ? std::vector<std::string>{"LC_ALL=C.UTF-8", "LANG=zh_TW.UTF-8"}
                       : std::vector<std::string>{"LANG=zh_TW.UTF-8"};
  EXPECT_NE(
      screen_of_run({"--check"}, chinese)
          .find("zirk1.txt:5: warning: 學院名稱是空白的；數目前面可以有空行，但名稱前面的空行會讓"
                "之後的每一行都往後錯一行\n"),
      std::string::npos)
      << screen();
  EXPECT_NE(screen().find("zirk1.txt: 1 個錯誤、1 個警告；清單無法照檔案的原意顯示\n"),
            std::string::npos)
      << screen();
  EXPECT_EQ(last_status_, 3);
  EXPECT_NE(screen_of_run({"--check"}, {"LANG=C"})
                .find("zirk1.txt: 1 error, 1 warning; the listing would not show what the file "
                      "means\n"),
            std::string::npos)
      << screen();
  EXPECT_EQ(last_status_, 3);
}

TEST_F(TerminalTest, LineTypedAtThePauseReachesNoOneElse) {
  if (windows_target()) GTEST_SKIP() << "the shell that reads next is a POSIX one";
  write_file("S\n0\n");
  // After the program, the shell reads the next line from the terminal and
  // shows what it got.
  std::vector<std::string> words = {"/bin/sh", "-c",
                                    "\"$@\"; IFS= read -r next; echo \"next: [$next]\"", "sh"};
  for (const std::string& w : launcher_words()) words.push_back(w);
  words.push_back(program_.string());
  const struct {
    const char* what;
    std::string keys;  // the line at the pause, before its Enter
  } cases[] = {
      {"over 49 bytes", std::string(60, 'x')},
      // Ctrl-V Ctrl-Z types a 0x1A into the line.
      {"a 0x1A in the line",
       "ab\x16\x1A"
       "cd rm -rf x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    raw_.clear();
    start(words);
    ASSERT_TRUE(wait_for(kPrompt)) << screen();
    type(c.keys + "\rtouch pwned\r");
    EXPECT_EQ(finish(), 0);
    EXPECT_NE(screen().find("next: [touch pwned]"), std::string::npos) << screen();
  }
}

// The Windows program on a console, and run from a shell on the terminal with
// its output redirected. Named files are made in the temporary folder.
class WindowsConsoleTest : public TerminalTest {
 protected:
  void SetUp() override {
    if (!windows_target()) GTEST_SKIP() << "for the Windows program";
    TerminalTest::SetUp();
  }

  void make_file(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  std::string file_bytes(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // Runs the program with `args` on a console of its own, to its end; its
  // exit status.
  int run(const std::vector<std::string>& args) {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    raw_.clear();
    std::vector<std::string> words = launcher_words();
    words.push_back(program_.string());
    words.insert(words.end(), args.begin(), args.end());
    start(words);
    return finish();
  }

  // Runs `script` in a POSIX shell on the terminal, where "$@" is the program
  // (with its launcher), to its end; the shell's exit status.
  int run_shell(const std::string& script) {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    raw_.clear();
    std::vector<std::string> words = {"/bin/sh", "-c", script, "sh"};
    for (const std::string& w : launcher_words()) words.push_back(w);
    words.push_back(program_.string());
    start(words);
    return finish();
  }
};

const std::string kCannotOpenBig5 = "\xB5\x4C\xAA\x6B\xB6\x7D\xB1\xD2 ";  // 無法開啟

TEST_F(WindowsConsoleTest, ControlCharactersOfDataAreSpelledOut) {
  // A title change, a backspace and a lone CR in the school's name.
  write_file(
      "S\x1b]0;PWNED\x07"
      "B\bC\rD\n0\n");
  EXPECT_EQ(run({"--no-pause"}), 0);
  EXPECT_EQ(raw_.find("\x1b]0;PWNED"), std::string::npos) << raw_;
  EXPECT_EQ(raw_.find("PWNED\x07"), std::string::npos) << raw_;
  EXPECT_NE(screen().find("學校名稱: S\\x1B]0;PWNED\\x07B\\x08C\\x0DD\n"), std::string::npos)
      << screen();
}

TEST_F(WindowsConsoleTest, BadBig5ShowsAsOneReplacementCharacterEach) {
  // A pair that code page 950 does not map, then a lone lead byte before the
  // line end.
  write_file("S\xA3\xC0X\xA4\n0\n");
  EXPECT_EQ(run({"--no-pause"}), 0);
  EXPECT_NE(screen().find("學校名稱: S\xEF\xBF\xBDX\xEF\xBF\xBD\n"), std::string::npos) << screen();
  // A console takes LF for a line end as well; in a file the CR after the
  // lone lead byte shows that it went out.
  EXPECT_EQ(run_shell("\"$@\" --no-pause --encoding=utf-8 > utf8.txt"), 0);
  EXPECT_EQ(file_bytes("utf8.txt"), "學校名稱: S\xEF\xBF\xBDX\xEF\xBF\xBD\r\n");
}

TEST_F(WindowsConsoleTest, ChineseFileNameOpensAndShowsAsTyped) {
  make_file("學校.txt", "S\n0\n");
  EXPECT_EQ(run({"--check", "學校.txt"}), 0);
  EXPECT_NE(screen().find("學校.txt: no problems found"), std::string::npos) << screen();

  EXPECT_EQ(run({"--no-pause", "學校.txt"}), 0);
  EXPECT_NE(screen().find("學校名稱: S\n"), std::string::npos) << screen();

  EXPECT_EQ(run({"--check", "學系.txt"}), 1);
  EXPECT_NE(screen().find("學系.txt: error: cannot open it: no such file\n"), std::string::npos)
      << screen();

  EXPECT_EQ(run({"--no-pause", "学系.txt"}), 1);
  EXPECT_NE(screen().find("無法開啟 学系.txt\n"), std::string::npos) << screen();

  // Standard error too is written as the console shows it.
  EXPECT_EQ(run({"--學"}), 64);
  EXPECT_NE(screen().find("orglist: an unknown option: '--學'"), std::string::npos) << screen();
}

TEST_F(WindowsConsoleTest, RedirectedNamesAreInCodePage950OrAsAskedUtf8) {
  // 学 (simplified), the emoji and é are not in code page 950: one '?' each.
  EXPECT_EQ(run_shell("\"$@\" --no-pause 學系学😀é.txt > big5.txt; echo \"status: $?\""), 0);
  EXPECT_NE(screen().find("status: 1"), std::string::npos) << screen();
  EXPECT_EQ(file_bytes("big5.txt"), kCannotOpenBig5 + "\xBE\xC7\xA8\x74???.txt\r\n");

  EXPECT_EQ(run_shell("\"$@\" --no-pause --encoding=utf-8 學系学😀é.txt > utf8.txt"), 1);
  EXPECT_EQ(file_bytes("utf8.txt"), "無法開啟 學系学😀é.txt\r\n");

  // Without arguments, an ASCII name: the bytes as they always were.
  EXPECT_EQ(run_shell("\"$@\" < /dev/null > plain.txt"), 1);
  EXPECT_EQ(file_bytes("plain.txt"),
            kCannotOpenBig5 + "zirk1.txt\r\nPress <enter> to continue ...\r\n");
}

TEST_F(WindowsConsoleTest, NothingIsWrittenIntoTheFileThroughStandardError) {
  const std::string school = "S\n1\nC\n0\n";
  make_file("z.txt", school);
  EXPECT_EQ(run_shell("\"$@\" --no-pause z.txt >> z.txt 2>&1"), 1);
  EXPECT_EQ(file_bytes("z.txt"), school);
  EXPECT_EQ(run_shell("\"$@\" --check z.txt >> z.txt 2>&1"), 1);
  EXPECT_EQ(file_bytes("z.txt"), school);
  // Standard output, the console, still gets the listing.
  EXPECT_EQ(run_shell("\"$@\" --no-pause z.txt 2>> z.txt"), 0);
  EXPECT_NE(screen().find("  學院名稱: C\n"), std::string::npos) << screen();
  EXPECT_EQ(file_bytes("z.txt"), school);
}

TEST_F(WindowsConsoleTest, HintCommandIsQuotedForTheCommandPrompt) {
  const std::string see = "see them with: orglist --check ";
  for (const auto& [name, shown] :
       {std::pair<std::string, std::string>{"my school.txt", "\"my school.txt\""},
        {"a&b.txt", "\"a&b.txt\""},
        {"-x.txt", "-- -x.txt"}}) {
    SCOPED_TRACE(name);
    make_file(name, "S\n2\nC\n0\n");  // one college short
    EXPECT_EQ(run({"--no-pause", "--", name}), 0);
    EXPECT_NE(screen().find(see + shown + "\n"), std::string::npos) << screen();
  }
}

TEST_F(WindowsConsoleTest, NamesLongerThanMaxPathOpen) {
  // Over 260 characters from the folder on, the full path longer still.
  const std::string part(100, 'd');
  const std::string folder = part + "/" + part + "/" + part;
  fs::create_directories(dir_ / folder);
  make_file(folder + "/學校.txt", "S\n0\n");
  EXPECT_EQ(run({"--check", folder + "/學校.txt"}), 0);
  EXPECT_NE(screen().find("/學校.txt: no problems found"), std::string::npos) << screen();

  // The same file by a name that lifts the limit itself: \\?\ and the drive
  // the launcher shows the root of the file system as.
  std::string name = "\\\\?\\Z:" + (dir_ / folder / "學校.txt").string();
  for (char& c : name) c = c == '/' ? '\\' : c;
  EXPECT_EQ(run({"--no-pause", name}), 0);
  EXPECT_NE(screen().find("學校名稱: S\n"), std::string::npos) << screen();
}

}  // namespace
