// The program as a person at a terminal sees it: each case runs the built
// program on a pseudo-terminal in a fresh temporary folder, with the locale
// C.UTF-8, types at it as a person would, and checks what the screen shows.
//
// ORGLIST_PROGRAM, ORGLIST_LAUNCHER and ORGLIST_TARGET=windows mean what they
// mean for the end-to-end cases. A Windows program gets a console on the
// terminal from its launcher. ORGLIST_LOCPATH, where set, is a folder of
// locales the system may lack (zh_TW.UTF-8, zh_CN.UTF-8), for the emulation
// layer to take the language and code pages of Windows from.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "program_under_test.h"
#include "terminal_session.h"

namespace {

namespace fs = std::filesystem;

using orglist::testing::ends_with;
using orglist::testing::kPrompt;
using orglist::testing::launcher_words;
using orglist::testing::TerminalTest;
using orglist::testing::windows_target;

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

// A format's data on a terminal or console is shown as the text it holds,
// as the listing is, with no byte order mark; redirected, it stays its own
// bytes (end_to_end_test.cc).
TEST_F(TerminalTest, FormatDataShowsAsChineseOnATerminal) {
  std::ifstream example(ORGLIST_EXAMPLE_FILE, std::ios::binary);
  std::ostringstream bytes;
  bytes << example.rdbuf();
  write_file(bytes.str());
  const std::string csv = screen_of_run({"--format=csv"}, {});
  EXPECT_EQ(last_status_, 0);
  EXPECT_NE(csv.find("School,College,Department\n國立山海大學,文學院,中國文學系\n"),
            std::string::npos)
      << csv;
  EXPECT_EQ(csv.find("\uFEFF"), std::string::npos) << csv;
  const std::string json = screen_of_run({"--format=json"}, {});
  EXPECT_NE(json.find("\"school\": \"國立山海大學\""), std::string::npos) << json;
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
                          // The cut character is a mistake the check finds.
                          "orglist: zirk1.txt has mistakes that the listing does not show:\n"
                          "3: error: byte \\xA4 at column 49 is not Big5 (code page "
                          "950) text: a first byte without its second\n"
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
  EXPECT_NE(screen().find(
                "無法開啟 zirk1.txt\norglist: reason: no such file; check the name and the folder\n"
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
  EXPECT_NE(screen().find(long_name + ": error: cannot open it: no such file;"), std::string::npos)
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
      // LANGUAGE counts unless the locale is C or POSIX itself.
      {{"LANGUAGE=zh_TW", "LANG=C.UTF-8"}, true},
      {{"LC_ALL=C.UTF-8", "LANGUAGE=zh_TW"}, true},
      {{"LANGUAGE=zh_TW", "LANG=C"}, false},
  };
  if (windows_target()) {
    // The console shows UTF-8 on a C.UTF-8 terminal; LANG, where it is set,
    // speaks for the program, and LANGUAGE unless LANG is C. Each run starts
    // a console: four settings tell enough.
    settings = {{{"LC_ALL=C.UTF-8", "LANG=zh_TW.UTF-8"}, true},
                {{"LC_ALL=C.UTF-8", "LANG=C"}, false},
                {{"LC_ALL=C.UTF-8", "LANGUAGE=zh_TW:en", "LANG=en_US.UTF-8"}, true},
                {{"LC_ALL=C.UTF-8", "LANGUAGE=zh_TW", "LANG=C.UTF-8"}, true}};
    // Without LANG, the language Windows speaks to the user: Chinese (Taiwan)
    // where the emulation layer finds that locale (tools/run_tests.sh makes it).
    if (const char* locales = std::getenv("ORGLIST_LOCPATH")) {
      settings.push_back(
          {{"LC_CTYPE=C.UTF-8", "LC_MESSAGES=zh_TW.UTF-8", std::string("LOCPATH=") + locales},
           true});
      settings.push_back(
          {{"LC_CTYPE=C.UTF-8", "LC_MESSAGES=en_US.UTF-8", std::string("LOCPATH=") + locales},
           false});
    }
  }
  for (const Setting& setting : settings) {
    std::string trace;
    for (const std::string& part : setting.locale) trace += part + " ";
    SCOPED_TRACE(trace);
    const bool zh = setting.chinese;
    EXPECT_NE(
        screen_of_run({"--help"}, setting.locale)
            .find(zh ? "用法：orglist [選項]... [檔案]\n" : "Usage: orglist [OPTION]... [FILE]\n"),
        std::string::npos)
        << screen();
    EXPECT_EQ(last_status_, 0);
    EXPECT_NE(
        screen_of_run({"--bogus"}, setting.locale)
            .find(zh ? "orglist: 無法辨識的選項：「--bogus」；請執行 orglist --help 查看用法\n"
                     : "orglist: an unknown option: '--bogus'; see 'orglist --help'\n"),
        std::string::npos)
        << screen();
    EXPECT_EQ(last_status_, 64);
    EXPECT_NE(
        screen_of_run({"--check", "nothere.txt"}, setting.locale)
            .find(zh ? "nothere.txt: 錯誤：無法開啟：找不到這個檔案；請確認檔名和所在的資料夾\n"
                     : "nothere.txt: error: cannot open it: no such file; check the name and the "
                       "folder\n"),
        std::string::npos)
        << screen();
    EXPECT_EQ(last_status_, 1);
  }
}

// Messages passed on to a pipe, as `orglist --help | less` does, are in the
// locale's character set, in either language; so is data the check quotes.
TEST_F(TerminalTest, MessagesPassedOnFollowTheLocale) {
  if (windows_target()) GTEST_SKIP() << "the pipes are made by a POSIX shell";
  write_file("S\n0 \xBE\xC7\n");  // 學 in Big5 after a count
  std::vector<std::string> words = {
      "/bin/sh", "-c", "\"$@\" --help | head -n 1; \"$@\" --check | cat; \"$@\" -x 2>&1 | cat",
      "sh"};
  for (const std::string& w : launcher_words()) words.push_back(w);
  words.push_back(program_.string());
  const struct {
    const char* locale;
    const char* help;
    const char* quoted;
    const char* usage_error;
  } cases[] = {
      {"LANG=zh_TW.UTF-8", "用法：orglist [選項]... [檔案]\n", "「 學」",
       "orglist: 無法辨識的選項：「-x」；請執行 orglist --help 查看用法\n"},
      {"LANG=C.UTF-8", "Usage: orglist [OPTION]... [FILE]\n", "\" 學\"",
       "orglist: an unknown option: '-x'; see 'orglist --help'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    raw_.clear();
    start(words, {c.locale});
    finish();
    EXPECT_NE(screen().find(c.help), std::string::npos) << screen();
    EXPECT_NE(screen().find(c.quoted), std::string::npos) << screen();
    EXPECT_NE(screen().find(c.usage_error), std::string::npos) << screen();
  }
}

TEST_F(TerminalTest, ClosedStandardInputCannotBeListed) {
  if (windows_target()) GTEST_SKIP() << "standard input is closed by a POSIX shell";
  std::vector<std::string> words = {"/bin/sh", "-c", "\"$@\" --no-pause - <&-", "sh"};
  for (const std::string& w : launcher_words()) words.push_back(w);
  words.push_back(program_.string());
  start(words);
  EXPECT_EQ(finish(), 1);
  EXPECT_NE(
      screen().find(
          "無法開啟 -\norglist: reason: standard input is closed; name the file instead of -\n"),
      std::string::npos)
      << screen();
}

TEST_F(TerminalTest, CheckFindingsInTheUsersLanguage) {
  write_file("S\n2\nC1\n0\n\nC2\n0\n");
  const std::vector<std::string> chinese =
      windows_target() ? std::vector<std::string>{"LC_ALL=C.UTF-8", "LANG=zh_TW.UTF-8"}
                       : std::vector<std::string>{"LANG=zh_TW.UTF-8"};
  EXPECT_NE(screen_of_run({"--check"}, chinese)
                .find("zirk1.txt:5: 錯誤：這一行是空行，學院名稱不能空白，之後每一行都會錯位；"
                      "請刪除這個空行\n"),
            std::string::npos)
      << screen();
  EXPECT_NE(screen().find("zirk1.txt: 1 個錯誤、0 個警告；清單無法依檔案原意列出\n"),
            std::string::npos)
      << screen();
  EXPECT_EQ(last_status_, 3);
  EXPECT_NE(screen_of_run({"--check"}, {"LANG=C"})
                .find("zirk1.txt: 1 error, 0 warnings; the listing would not show what the file "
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

}  // namespace
