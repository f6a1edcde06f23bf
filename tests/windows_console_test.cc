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
