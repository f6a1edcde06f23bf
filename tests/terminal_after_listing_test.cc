// The word after a listing: the mistakes of the file shown below it, the
// command that shows them all, and the fix offered at the pause, as a person
// at a terminal (or a Windows console, through the launcher) sees them and
// answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_under_test.h"
#include "terminal_session.h"

namespace {

namespace fs = std::filesystem;

using orglist::testing::ends_with;
using orglist::testing::kPrompt;
using orglist::testing::kSevenFindings;
using orglist::testing::launcher_words;
using orglist::testing::TerminalTest;
using orglist::testing::windows_target;

TEST_F(TerminalTest, HintAfterAListingWithMistakesOnlyOnATerminal) {
  if (windows_target()) GTEST_SKIP() << "the shell that redirects is a POSIX one";
  // The findings themselves, after the listing; without a pause, no offer.
  const std::string hint =
      "    學系名稱: \n"
      "orglist: zirk1.txt has mistakes that the listing does not show:\n"
      "4: error: line 4 says 3 departments, but 4 department names follow; write 4\n";
  // Four departments under a count of 3.
  write_file("S\n2\nC1\n3\nD1\nD2\nD3\nD4\nC2\n0\n");
  EXPECT_PRED2(ends_with, screen_of_run({"--no-pause"}, {}), hint);
  EXPECT_EQ(last_status_, 0);
  // Standard error elsewhere: not a word more, and standard output as ever.
  EXPECT_EQ(status_of_shell_run("\"$@\" --no-pause 2>/dev/null"), 0);
  EXPECT_EQ(screen().find("orglist:"), std::string::npos) << screen();
  EXPECT_NE(screen().find("  學院名稱: D4\n"), std::string::npos) << screen();
  // A clean file: no hint.
  write_file("S\n1\nC1\n1\nD1\n");
  EXPECT_EQ(screen_of_run({"--no-pause"}, {}).find("orglist:"), std::string::npos) << screen();
  // A file that cannot be opened says why.
  EXPECT_NE(screen_of_run({"--no-pause", "nothere.txt"}, {})
                .find("無法開啟 nothere.txt\norglist: reason: no such file; check the name and the "
                      "folder\n"),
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
  const std::string hint = "orglist: zirk1.txt has mistakes that the listing does not show:\n";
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
      {"broken_file_left_alone", broken, "", ":", hint},
      {"utf8_file_read_as_utf8", clean_utf8, "-i utf-8", ":", ""},
      {"broken_utf8_file", broken_utf8, "-i utf-8", ":", hint},
      // Checked up to 16 MiB, and not beyond.
      {"broken_file_of_16_mib", broken_at_start, "", ":", hint, 16 << 20},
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
    EXPECT_EQ(status_of_shell_run(script), 0) << screen();
    EXPECT_NE(screen().find("status: 0\n"), std::string::npos) << screen();
    EXPECT_NE(screen().find("swapped\n"), std::string::npos) << screen();
    if (c.hint.empty()) {
      EXPECT_EQ(screen().find("orglist:"), std::string::npos) << screen();
    } else {
      EXPECT_NE(screen().find(c.hint), std::string::npos) << screen();
    }
  }
}

// The command that the hint shows for findings past the first five runs as
// it is shown, pasted into a shell in the same folder: it checks the file
// and finds its errors.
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
  const std::string see = "orglist: 2 more; see them all with: ";
  const struct {
    std::string name;
    std::string encoding;  // read in, as the command must read it too
  } cases[] = {{"my school.txt", "big5"},
               {"-x.txt", "big5"},
               {"it's.txt", "big5"},
               {"a\"b$c`d\\e.txt", "big5"},
               {"u.txt", "utf-8"}};
  for (const auto& [name, encoding] : cases) {
    SCOPED_TRACE(name);
    std::ofstream(dir_ / name, std::ios::binary) << kSevenFindings;
    screen_of_run({"--no-pause", "-i", encoding, "--", name}, {});
    ASSERT_EQ(last_status_, 0) << screen();
    if (encoding != "big5") {
      EXPECT_NE(screen().find("--check --input-encoding=" + encoding + " "), std::string::npos)
          << screen();
    }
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

// Four departments under a count of 3, at line 4, and as the fix leaves it.
const std::string kMiscounted = "S\r\n2\r\nC1\r\n3\r\nD1\r\nD2\r\nD3\r\nD4\r\nC2\r\n0\r\n";
const std::string kFixed = "S\r\n2\r\nC1\r\n4\r\nD1\r\nD2\r\nD3\r\nD4\r\nC2\r\n0\r\n";

class TerminalFixTest : public TerminalTest {
 protected:
  std::string file_bytes(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // The names in the temporary folder.
  std::vector<std::string> folder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Types `keys` and Enter at the pause, once the run waits there; the
  // run's exit status.
  int answer(const std::string& keys) {
    EXPECT_TRUE(waits_for_typing()) << "the run did not wait at the pause";
    if (windows_target()) wait_for_console();
    type(keys + "\r");
    return finish();
  }

  // Types `keys` and Enter at the pause, where they take up the fix: the
  // report of the fix follows, ending in `report_end`, then the prompt again,
  // and the run waits there for Enter once more. The run's exit status.
  int answer_fix(const std::string& keys, const std::string& report_end) {
    EXPECT_TRUE(waits_for_typing()) << "the run did not wait at the pause";
    if (windows_target()) wait_for_console();
    type(keys + "\r");
    EXPECT_TRUE(wait_for(report_end + kPrompt)) << screen();
    EXPECT_TRUE(waits_for_typing()) << "the run did not wait after the fix";
    return press_enter();
  }

  std::vector<std::string> chinese() const {
    return windows_target() ? std::vector<std::string>{"LC_ALL=C.UTF-8", "LANG=zh_TW.UTF-8"}
                            : std::vector<std::string>{"LANG=zh_TW.UTF-8"};
  }
};

TEST_F(TerminalFixTest, FindingsAndTheOfferComeAfterTheListingBeforeThePrompt) {
  const struct {
    const char* what;
    std::vector<std::string> locale;
    std::string said;  // between the listing and the prompt
  } cases[] = {
      {"English",
       {},
       "orglist: zirk1.txt has mistakes that the listing does not show:\n"
       "4: error: line 4 says 3 departments, but 4 department names follow; write 4\n"
       "orglist: type F and Enter to make these changes in zirk1.txt; Enter alone leaves it as "
       "it is\n"},
      {"Chinese", chinese(),
       "orglist: zirk1.txt 有以下錯誤，清單沒有照原意列出：\n"
       "4: 錯誤：第 4 行寫 3 個學系，但後面有 4 個學系名稱；請改成 4\n"
       "orglist: 輸入「F」再按 Enter，就會把這些修改寫進 zirk1.txt；只按 Enter 則檔案維持原樣\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(kMiscounted);
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    raw_.clear();
    start_program({}, c.locale);
    ASSERT_TRUE(wait_for(kPrompt)) << screen();
    // Right after the listing's last line (whose blank end a console keeps
    // to itself).
    EXPECT_PRED2(ends_with, screen(),
                 "名稱:" + std::string(windows_target() ? "" : " ") + "\n" + c.said + kPrompt);
    // Enter alone leaves the file as it is.
    EXPECT_EQ(answer(""), 0);
    EXPECT_EQ(file_bytes("zirk1.txt"), kMiscounted);
    EXPECT_EQ(folder(), std::vector<std::string>{"zirk1.txt"});
  }
}

TEST_F(TerminalFixTest, FAtThePauseFixesTheFileSaysWhatItChangedAndWaitsAgain) {
  // F, and F typed full-width as a Chinese input method types it.
  for (const std::string keys : {"F", "\xEF\xBC\xA6"}) {
    SCOPED_TRACE(keys);
    fs::remove(dir_ / "zirk1.txt.orig");
    write_file(kMiscounted);
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    raw_.clear();
    start_program();
    ASSERT_TRUE(wait_for("Enter alone leaves it as it is\n" + kPrompt)) << screen();
    const std::string report =
        "zirk1.txt: line 4: 3 -> 4\n"
        "zirk1.txt: fixed with 1 change; the file as it was is kept as zirk1.txt.orig\n"
        "zirk1.txt: no problems found: 1 school, 2 colleges, 4 departments\n";
    EXPECT_EQ(answer_fix(keys, report), 0);
    EXPECT_PRED2(ends_with, screen(), kPrompt + keys + "\n" + report + kPrompt + "\n");
    EXPECT_EQ(file_bytes("zirk1.txt"), kFixed);
    EXPECT_EQ(file_bytes("zirk1.txt.orig"), kMiscounted);
  }
  EXPECT_NE(screen_of_run({"--check"}, {}).find("zirk1.txt: no problems found"), std::string::npos)
      << screen();
  EXPECT_EQ(last_status_, 0);
}

// A character that Big5 lacks stays for a person to mend; F is offered for
// the rest all the same, says what stays, and leaves it reported.
TEST_F(TerminalFixTest, FIsOfferedBesideACharacterThatStaysToBeMendedByHand) {
  // UTF-8: a count of 1 over two departments, and 学 (simplified) in the
  // second college's name.
  const std::string file = "山海大學\r\n2\r\n文學院\r\n1\r\n中文系\r\n歷史系\r\n理学院\r\n0\r\n";
  const std::string fixed = "山海大學\r\n2\r\n文學院\r\n2\r\n中文系\r\n歷史系\r\n理学院\r\n0\r\n";
  write_file(file);
  start_program();
  ASSERT_TRUE(wait_for("Enter alone leaves it as it is\n" + kPrompt)) << screen();
  EXPECT_NE(screen().find("orglist: F mends the rest; the 1 error on line 7 stays to be mended by "
                          "hand\norglist: type F and Enter"),
            std::string::npos)
      << screen();
  // The character is among the mistakes shown after the listing, and after the fix.
  EXPECT_NE(screen().find("\n7: error: "), std::string::npos) << screen();
  EXPECT_EQ(answer_fix("f",
                       "zirk1.txt: 1 error, 0 warnings; the listing would not show what the "
                       "file means; read as UTF-8\n"),
            3);
  const std::string after_fix = screen().substr(screen().find("zirk1.txt: line 4: 1 -> 2\n"));
  EXPECT_NE(after_fix.find("zirk1.txt:7: error: "), std::string::npos) << screen();
  EXPECT_EQ(file_bytes("zirk1.txt"), fixed);
  EXPECT_EQ(file_bytes("zirk1.txt.orig"), file);
}

// A sheet given as the one argument, as a file dropped on the program: it is
// listed, W writes the organisation file beside it (the old one kept as its
// backup), and the run waits again.
TEST_F(TerminalFixTest, ASheetIsListedAndWWritesTheOrganisationFileBesideIt) {
  const std::string sheet =
      "\xEF\xBB\xBFSchool,College,Department\r\nS,C1,D1\r\nS,C1,D2\r\n"
      "S,C1,D3\r\nS,C1,D4\r\nS,C2,\r\n";
  std::ofstream(dir_ / "school.csv", std::ios::binary) << sheet;
  const std::string offer = "type W and Enter to write zirk1.txt in this folder\n";
  // W, and W typed full-width as a Chinese input method types it: the
  // second time, a zirk1.txt is there and is kept as its backup.
  const struct {
    std::string keys;
    std::string report;
  } cases[] = {
      {"W", "zirk1.txt: written: 1 school, 2 colleges, 4 departments\n"},
      {"\xEF\xBD\x97",
       "zirk1.txt: written: 1 school, 2 colleges, 4 departments; the file that was there is kept"
       " as zirk1.txt.orig\n"},
  };
  write_file(kMiscounted);
  fs::remove(dir_ / "zirk1.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    raw_.clear();
    start_program({"school.csv"});
    ASSERT_TRUE(wait_for(offer + kPrompt)) << screen();
    EXPECT_NE(screen().find("  學院名稱: C2\n" + offer), std::string::npos) << screen();
    EXPECT_EQ(answer_fix(c.keys, c.report), 0);
    EXPECT_EQ(file_bytes("zirk1.txt"), kFixed);
  }
  EXPECT_EQ(file_bytes("zirk1.txt.orig"), kFixed);
  EXPECT_EQ(file_bytes("school.csv"), sheet);
  // Any other answer writes nothing.
  fs::remove(dir_ / "zirk1.txt.orig");
  if (master_ >= 0) ::close(master_);
  master_ = -1;
  raw_.clear();
  start_program({"school.csv"});
  ASSERT_TRUE(wait_for(offer + kPrompt)) << screen();
  EXPECT_EQ(answer("F"), 0);
  EXPECT_EQ(folder(), (std::vector<std::string>{"school.csv", "zirk1.txt"}));
}

// A character Big5 lacks, in a row like the rows before it, which the
// listing counts without converting: no write is offered, and W writes
// nothing.
TEST_F(TerminalFixTest, NoWriteIsOfferedForASheetWithACharacterBig5Lacks) {
  const std::string sheet =
      "\xEF\xBB\xBFS,C1,D1\r\nS,C1,D2\r\nS,C1,D3\xF0\x9F\x98\x80\r\nS,C2,\r\n";
  std::ofstream(dir_ / "school.csv", std::ios::binary) << sheet;
  fs::remove(dir_ / "zirk1.txt");
  start_program({"school.csv"});
  ASSERT_TRUE(wait_for(kPrompt)) << screen();
  ASSERT_EQ(screen().find("type W"), std::string::npos) << screen();
  EXPECT_NE(screen().find("  學院名稱: C2\n" + kPrompt), std::string::npos) << screen();
  EXPECT_EQ(answer("W"), 0);
  EXPECT_EQ(folder(), std::vector<std::string>{"school.csv"});
}

TEST_F(TerminalFixTest, AnyOtherLineAtThePauseChangesNothing) {
  for (const std::string keys : {"FF", "y", " F", "F F"}) {
    SCOPED_TRACE(keys);
    write_file(kMiscounted);
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    raw_.clear();
    start_program();
    ASSERT_TRUE(wait_for(kPrompt)) << screen();
    EXPECT_EQ(answer(keys), 0);
    EXPECT_PRED2(ends_with, screen(), kPrompt + keys + "\n");
    EXPECT_EQ(file_bytes("zirk1.txt"), kMiscounted);
    EXPECT_EQ(folder(), std::vector<std::string>{"zirk1.txt"});
  }
}

// A mistake that no count explains is shown, but no fix is offered, and F
// then is a line like any other.
TEST_F(TerminalFixTest, NoOfferWhereTheFixCannotMendItAll) {
  const std::string too_long = "S\r\n1\r\n" + std::string(50, 'C') + "\r\n0\r\n";
  write_file(too_long);
  start_program();
  ASSERT_TRUE(wait_for(kPrompt)) << screen();
  // The finding's line is wider than the console, which may break it.
  EXPECT_NE(screen().find("CCC\norglist: zirk1.txt has mistakes that the listing does not show:\n"
                          "3: error: a college name of 50 bytes"),
            std::string::npos)
      << screen();
  EXPECT_PRED2(ends_with, screen(), "Shorten it\n" + kPrompt);
  EXPECT_EQ(answer("F"), 0);
  EXPECT_EQ(file_bytes("zirk1.txt"), too_long);
  EXPECT_EQ(folder(), std::vector<std::string>{"zirk1.txt"});
}

// Blanks after 24 names, then a name too long at line 27: 25 findings, on
// two pages when all are shown.
std::string two_pages_of_findings() {
  std::string file = "S \r\n1\r\nC \r\n23\r\n";
  for (int i = 1; i <= 22; ++i) {
    file += 'D';
    file += std::to_string(i);
    file += " \r\n";
  }
  return file + std::string(50, 'D') + "\r\n";
}

// More findings than fit after the listing: A, typed as F is, shows them all
// a page at a time, each page waiting for Enter, then the prompt again.
TEST_F(TerminalFixTest, AShowsEveryFindingPageByPageThenThePromptAgain) {
  const std::string offer = "orglist: 20 more; type A and Enter to see them all\n";
  const std::string next_page = "orglist: findings 1 to 20 of 25; press Enter for the next page\n";
  const std::string last = "\n27: error: a department name of 50 bytes";
  const std::string end = "orglist: in all: 1 error, 24 warnings\n";
  for (const std::string keys : {"A", "\xEF\xBD\x81"}) {  // A, and ａ full-width
    SCOPED_TRACE(keys);
    write_file(two_pages_of_findings());
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    raw_.clear();
    start_program();
    ASSERT_TRUE(wait_for(offer + kPrompt)) << screen();
    // No command to type: nothing but the key and Enter.
    EXPECT_EQ(screen().find("--check"), std::string::npos) << screen();
    EXPECT_EQ(screen().find(last), std::string::npos) << screen();
    EXPECT_TRUE(waits_for_typing()) << "the run did not wait at the pause";
    if (windows_target()) wait_for_console();
    type(keys + "\r");
    // The first page, named once above it, and the wait for the next.
    ASSERT_TRUE(wait_for(next_page)) << screen();
    EXPECT_TRUE(waits_for_typing()) << "the run did not wait after the first page";
    const std::string first_page = screen().substr(screen().find(kPrompt + keys + "\n"));
    EXPECT_EQ(first_page.find(last), std::string::npos) << screen();
    EXPECT_NE(first_page.find("\norglist: zirk1.txt has mistakes that the listing does not show:\n"
                              "1: warning: the school name ends with blanks"),
              std::string::npos)
        << screen();
    EXPECT_NE(first_page.find("\n22: warning: "), std::string::npos) << screen();
    EXPECT_EQ(first_page.find("\n23: warning: "), std::string::npos) << screen();
    // Enter: the second page, then the prompt; Enter again ends the run.
    type("\r");
    ASSERT_TRUE(wait_for(end + kPrompt)) << screen();
    const std::string second_page = screen().substr(screen().find(next_page));
    EXPECT_NE(second_page.find("\n23: warning: "), std::string::npos) << screen();
    EXPECT_NE(second_page.find(last), std::string::npos) << screen();
    EXPECT_TRUE(waits_for_typing()) << "the run did not wait after the last page";
    EXPECT_EQ(press_enter(), 0);
    EXPECT_PRED2(ends_with, screen(), end + kPrompt + "\n");
  }
}

// Blanks after every name, and four departments under a count of 3, at line
// 4: eight findings, and the fix offered.
const std::string kMiscountedWithBlanks =
    "S \r\n2\r\nC1 \r\n3\r\nD1 \r\nD2 \r\nD3 \r\nD4 \r\nC2 \r\n0\r\n";

// After every finding was shown, F is still taken, and so is A again; a
// file changed while the run waited is not checked again, nor fixed.
TEST_F(TerminalFixTest, AfterAllFindingsTheOffersStillStand) {
  const std::string offer = "Enter alone leaves it as it is\n" + kPrompt;
  const std::string all = "orglist: in all: 1 error, 7 warnings\norglist: type F and Enter";
  write_file(kMiscountedWithBlanks);
  start_program();
  ASSERT_TRUE(
      wait_for("orglist: 3 more; type A and Enter to see them all\n"
               "orglist: type F and Enter to make these changes in zirk1.txt; " +
               offer))
      << screen();
  for (const std::string keys : {"a", "A"}) {
    SCOPED_TRACE(keys);
    const std::size_t before = screen().size();
    EXPECT_TRUE(waits_for_typing()) << "the run did not wait at the pause";
    if (windows_target()) wait_for_console();
    type(keys + "\r");
    // One page, without a wait within it, then the offer and the prompt.
    ASSERT_TRUE(wait_for(all, before)) << screen();
    ASSERT_TRUE(wait_for(offer, screen().find(all, before))) << screen();
    const std::string shown = screen().substr(before);
    EXPECT_NE(shown.find("\n9: warning: "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("press Enter for the next page"), std::string::npos) << shown;
    EXPECT_PRED2(ends_with, shown, offer);
  }
  EXPECT_EQ(answer_fix("F", "zirk1.txt: 0 errors, 7 warnings\n"), 0);
  EXPECT_EQ(file_bytes("zirk1.txt"),
            "S \r\n2\r\nC1 \r\n4\r\nD1 \r\nD2 \r\nD3 \r\nD4 \r\nC2 \r\n0\r\n");

  // Changed while the run waited: A says so, and F then leaves it alone.
  write_file(kMiscountedWithBlanks);
  if (master_ >= 0) ::close(master_);
  master_ = -1;
  raw_.clear();
  start_program();
  ASSERT_TRUE(wait_for(offer)) << screen();
  std::ofstream(dir_ / "zirk1.txt", std::ios::binary | std::ios::app) << "more\r\n";
  EXPECT_TRUE(waits_for_typing()) << "the run did not wait at the pause";
  if (windows_target()) wait_for_console();
  type("A\r");
  ASSERT_TRUE(
      wait_for("orglist: zirk1.txt changed after it was listed; its mistakes are not "
               "shown\n" +
               kPrompt))
      << screen();
  EXPECT_EQ(answer_fix("F", "the file changed after it was listed; it was not changed\n"), 1);
  EXPECT_EQ(file_bytes("zirk1.txt"), kMiscountedWithBlanks + "more\r\n");
}

// For editors and scripts, --check and a redirected report keep the FILE:LINE:
// shape; only the word after a listing names the file once.
TEST_F(TerminalTest, ToolsStillReadFileLineError) {
  write_file(kSevenFindings);
  const std::string finding = "zirk1.txt:9: error: a department name of 50 bytes";
  EXPECT_NE(screen_of_run({"--check"}, {}).find("\n" + finding), std::string::npos) << screen();
  EXPECT_EQ(last_status_, 3);
  if (windows_target()) return;  // the shell that redirects is a POSIX one
  EXPECT_EQ(status_of_shell_run("\"$@\" --check 2>&1 | cat"), 0);
  EXPECT_NE(screen().find("\n" + finding), std::string::npos) << screen();
}

// Dropped on the program, or double-clicked with it, the file comes as the
// one argument, by its whole path.
TEST_F(TerminalFixTest, AFileGivenByItsWholePathIsShownAndFixedTheSame) {
  fs::create_directory(dir_ / "school");
  std::ofstream(dir_ / "school" / "zirk1.txt", std::ios::binary) << kMiscounted;
  std::string path = (dir_ / "school" / "zirk1.txt").string();
  if (windows_target()) {
    // As Windows gives it: on the drive the launcher shows the root as.
    for (char& c : path) c = c == '/' ? '\\' : c;
    path = "Z:" + path;
  }
  start_program({path});
  ASSERT_TRUE(wait_for(kPrompt)) << screen();
  // The name once, above the findings, which start with their line.
  const std::size_t hint = screen().find("\norglist: " + path + " has mistakes");
  ASSERT_NE(hint, std::string::npos) << screen();
  EXPECT_EQ(screen().substr(hint, screen().find("orglist: type F", hint) - hint),
            "\norglist: " + path +
                " has mistakes that the listing does not show:\n"
                "4: error: line 4 says 3 departments, but 4 department names follow; write 4\n");
  EXPECT_EQ(answer_fix("f", "no problems found: 1 school, 2 colleges, 4 departments\n"), 0);
  // Lines wider than a console, which may break them.
  EXPECT_NE(screen().find(path + ": line 4: 3 -> 4\n" + path +
                          ": fixed with 1 change; the file as it was is kept as "),
            std::string::npos)
      << screen();
  EXPECT_EQ(file_bytes("school/zirk1.txt"), kFixed);
  EXPECT_EQ(file_bytes("school/zirk1.txt.orig"), kMiscounted);
}

}  // namespace
