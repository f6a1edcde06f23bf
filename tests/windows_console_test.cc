// The Windows program on a console, and run from a shell on the terminal with
// its output redirected (ORGLIST_TARGET=windows, through the launcher).
// Named files are made in the temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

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

using orglist::testing::kSevenFindings;
using orglist::testing::launcher_words;
using orglist::testing::TerminalTest;
using orglist::testing::windows_target;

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
  // (with its launcher), to its end, with `locale` as start() takes it; the
  // shell's exit status.
  int run_shell(const std::string& script, const std::vector<std::string>& locale = {}) {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    raw_.clear();
    std::vector<std::string> words = {"/bin/sh", "-c", script, "sh"};
    for (const std::string& w : launcher_words()) words.push_back(w);
    words.push_back(program_.string());
    start(words, locale);
    return finish();
  }

  // Runs `commands` in the command prompt of the emulation layer, on a
  // console of its own, where %ORGLIST% is the program; its exit status.
  int run_command_prompt(const std::string& commands, const std::vector<std::string>& locale) {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    raw_.clear();
    std::string program = "Z:" + program_.string();
    for (char& c : program) c = c == '/' ? '\\' : c;
    std::string line = commands;
    for (std::size_t at; (at = line.find("%ORGLIST%")) != std::string::npos;) {
      line.replace(at, 9, program);
    }
    std::vector<std::string> words = launcher_words();
    words.insert(words.end(), {"cmd", "/c", line});
    start(words, locale);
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
  EXPECT_NE(screen().find("學系.txt: error: cannot open it: no such file;"), std::string::npos)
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

// Messages redirected from a console are written in its output code page, as
// the command prompt's own are: UTF-8 for 65001, converted for 936, and Big5
// as it is for 950 and for one that holds no Chinese (437 here, on a C.UTF-8
// terminal). The listing stays Big5 whatever the code page.
TEST_F(WindowsConsoleTest, RedirectedMessagesFollowTheConsoleCodePage) {
  const std::string usage_big5 =
      "\xA5\xCE\xAA\x6B\xA1\x47orglist [\xBF\xEF\xB6\xB5]... [\xC0\xC9\xAE\xD7]\r\n";
  const std::string listing_big5 = "\xBE\xC7\xAE\xD5\xA6\x57\xBA\xD9: S\r\n";
  make_file("zirk1.txt", "S\n0\n");
  const std::vector<std::string> chinese = {"LC_ALL=C.UTF-8", "LANG=zh_TW.UTF-8"};
  EXPECT_EQ(run_command_prompt("chcp 65001 >nul & %ORGLIST% --help > help.txt & %ORGLIST% "
                               "--no-pause > listing.txt",
                               chinese),
            0);
  EXPECT_EQ(file_bytes("help.txt").substr(0, 39), "用法：orglist [選項]... [檔案]\r\n");
  EXPECT_EQ(file_bytes("listing.txt"), listing_big5);

  EXPECT_EQ(run_shell("\"$@\" --help > help.txt", chinese), 0);
  EXPECT_EQ(file_bytes("help.txt").substr(0, usage_big5.size()), usage_big5);

  const char* locales = std::getenv("ORGLIST_LOCPATH");
  if (locales == nullptr) GTEST_SKIP() << "no zh_CN.UTF-8 locale for code page 936";
  const std::vector<std::string> china = {"LC_ALL=zh_CN.UTF-8", "LANGUAGE=zh_TW",
                                          std::string("LOCPATH=") + locales};
  make_file("學校.txt", "S\n0\n");
  EXPECT_EQ(run_shell("\"$@\" --help > help.txt; \"$@\" --check 學校.txt > check.txt; "
                      "\"$@\" --no-pause 學校.txt > listing.txt",
                      china),
            0);
  // 用法 and 學校 in code page 936.
  EXPECT_EQ(file_bytes("help.txt").substr(0, 4), "\xD3\xC3\xB7\xA8");
  EXPECT_EQ(file_bytes("check.txt").substr(0, 4), "\x8C\x57\xD0\xA3");
  EXPECT_EQ(file_bytes("listing.txt"), listing_big5);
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
  const std::string see = "see them all with: orglist --check ";
  for (const auto& [name, shown] :
       {std::pair<std::string, std::string>{"my school.txt", "\"my school.txt\""},
        {"a&b.txt", "\"a&b.txt\""},
        {"-x.txt", "-- -x.txt"}}) {
    SCOPED_TRACE(name);
    make_file(name, kSevenFindings);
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
