/*
 * Runs the whole program through run_program with --format on its command line, against a
 * FakePlatform that holds the file's bytes and the standard input in memory. Each test builds a
 * new platform, so no state passes between runs. After the run it compares the exit status with
 * what the fake recorded: both output streams, the encoding chosen, and how far standard input was
 * read. That last position shows that no run waited for Enter.
 */
#include "app/format_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "app/program.h"
#include "format/svg_chart.h"
#include "testing/test_support.h"

namespace orglist {
namespace {

using testing::FakePlatform;

// Takes the words by value, so that putting the program's name in front leaves a caller's list,
// such as a table row, as it was. No null pointer follows the last word: the count alone marks the
// end.
int run(FakePlatform& platform, std::vector<const char*> words) {
  words.insert(words.begin(), "orglist");
  return run_program(platform, static_cast<int>(words.size()), words.data());
}

TEST(FormatRunTest, WritesTheFormatAsItIsWithoutAPause) {
  // BE C7 is 學 in Big5. The JSON expected below holds it in UTF-8 although --encoding asks for
  // Big5: that option does not reach the data.
  FakePlatform platform("\xBE\xC7\n0\n", "\nleft\n");
  EXPECT_EQ(run(platform, {"--format=json", "--encoding=big5"}), kExitOk);
  EXPECT_EQ(platform.out().all(), "{\n  \"school\": \"學\",\n  \"colleges\": []\n}\n");
  // Standard output carries the format's data, which nothing converts;
  // messages still go as asked.
  EXPECT_EQ(platform.chosen, OutputEncoding::kBig5);
  EXPECT_EQ(platform.output_carries, StreamText::kData);
  // The input holds a line that a pause would have consumed; position 0 shows that not a byte was
  // read.
  EXPECT_EQ(platform.in().position(), 0u);
  EXPECT_EQ(platform.closes, 1);
  FakePlatform terminal("S\n0\n", "");
  EXPECT_EQ(run(terminal, {"--format=csv", "--encoding=utf-8"}), kExitOk);
  EXPECT_EQ(terminal.chosen, OutputEncoding::kUtf8);
  EXPECT_EQ(terminal.output_carries, StreamText::kData);
}

TEST(FormatRunTest, ReadsTheFileInItsInputEncoding) {
  // The first three bytes are the UTF-8 byte order mark, which must not become part of the
  // school's name.
  FakePlatform platform("\xEF\xBB\xBF\xE5\xAD\xB8\n0\n", "");
  EXPECT_EQ(run(platform, {"--format=json", "-i", "utf-8"}), kExitOk);
  EXPECT_EQ(platform.out().all(), "{\n  \"school\": \"學\",\n  \"colleges\": []\n}\n");
}

TEST(FormatRunTest, SaysOnStandardErrorWhatWentWrong) {
  // The count line alone announces kMaxChartNames departments and the file ends there; with S and
  // C the names pass the limit.
  std::string too_many = "S\n1\nC\n" + std::to_string(kMaxChartNames) + "\n";
  const struct {
    const char* what;
    std::optional<std::string> file;
    OpenFailure why;
    std::vector<const char*> words;
    // The write from which output starts to fail: 0 fails the first one, SIZE_MAX is never
    // reached.
    std::size_t fail_writes_from;
    int status;
    std::string err;
  } cases[] = {
      {"a missing file",
       std::nullopt,
       OpenFailure::kMissing,
       {"--format=svg"},
       SIZE_MAX,
       kExitCannotOpen,
       "orglist: cannot open zirk1.txt: no such file; check the name and the folder\n"},
      {"standard output is the file",
       std::nullopt,
       OpenFailure::kIsStandardOutput,
       {"--format=json", "x.txt"},
       SIZE_MAX,
       kExitCannotOpen,
       "orglist: cannot open x.txt: standard output goes into this very file; send the output to "
       "another file\n"},
      {"a failed write", "S\n0\n", OpenFailure::kNone, {"--format=csv"}, 0, kExitWriteFailed, ""},
      {"too many names for a chart",
       too_many,
       OpenFailure::kNone,
       {"--format=svg"},
       SIZE_MAX,
       kExitTooLarge,
       "orglist: zirk1.txt: more than 10000 names, too many for a chart; nothing was written."
       " --format=csv and --format=json take any number\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform platform(c.file, "\n", c.fail_writes_from, c.why);
    EXPECT_EQ(run(platform, c.words), c.status);
    EXPECT_EQ(platform.out().all(), "");
    EXPECT_EQ(platform.err().all(), c.err);
    EXPECT_EQ(platform.in().position(), 0u);  // no pause
  }
}

// A file with mistakes is written as the listing reads it; standard error
// says so and how to see them, and the run still succeeds. A name that holds
// a control character cannot be shown as a command to type.
TEST(FormatRunTest, AFileWithMistakesIsWrittenAndSaidSo) {
  const struct {
    const char* name;
    std::string err;
  } cases[] = {
      {"school.txt",
       "orglist: warning: school.txt has 1 mistake, and the output shows it as the listing reads"
       " it; see it with: orglist --check school.txt\n"},
      {"a\x01.txt",
       "orglist: warning: a\x01.txt has 1 mistake, and the output shows it as the listing reads"
       " it; see it with: orglist --check and the file's name\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // College C announces 1 department but two names follow, so D2 stands where the second
    // college's name is expected.
    FakePlatform platform("S\n2\nC\n1\nD1\nD2\nC2\n0\n", "");
    platform.regular_file = true;
    EXPECT_EQ(run(platform, {"--format=csv", c.name}), kExitOk);
    EXPECT_EQ(platform.err().all(), c.err);
  }
  // A file without mistakes: not a word.
  FakePlatform clean("S\n1\nC\n0\n", "");
  clean.regular_file = true;
  EXPECT_EQ(run(clean, {"--format=csv", "school.txt"}), kExitOk);
  EXPECT_EQ(clean.err().all(), "");
}

}  // namespace
}  // namespace orglist
