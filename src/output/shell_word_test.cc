/*
 * Pins the exact spelling of quoted names for both shells, since a person pastes the result as it
 * stands. One table gives each name beside its two expected forms; the other tests cover names
 * that the command prompt expands and names that begin with a dash.
 */
#include "output/shell_word.h"

#include <gtest/gtest.h>

#include <string>

namespace orglist {
namespace {

TEST(ShellWordTest, QuotesWhatEachShellWouldActOn) {
  const struct {
    std::string name;
    // The expected word for a POSIX shell, then the one for the command prompt. They often differ:
    // "a=b.txt" is bare in the first and quoted in the second, "*.txt" the other way round.
    std::string sh;
    std::string cmd;
  } cases[] = {
      {"zirk1.txt", "zirk1.txt", "zirk1.txt"},
      {"dir/學校_v2.txt", "dir/學校_v2.txt", "dir/學校_v2.txt"},
      {"my school.txt", "'my school.txt'", "\"my school.txt\""},
      {"it's.txt", "'it'\\''s.txt'", "\"it's.txt\""},
      {"a$b\\c.txt", "'a$b\\c.txt'", "a$b\\c.txt"},
      {"a`b\".txt", "'a`b\".txt'", "\"a`b\".txt\""},
      {"*.txt", "'*.txt'", "*.txt"},
      {"~x", "'~x'", "\"~x\""},
      {"#x", "'#x'", "#x"},
      {"a&b.txt", "'a&b.txt'", "\"a&b.txt\""},
      {"(1)^2;%x%", "'(1)^2;%x%'", "\"(1)^2;%x%\""},
      {"a^b.txt", "'a^b.txt'", "\"a^b.txt\""},
      {"a=b.txt", "a=b.txt", "\"a=b.txt\""},
      {"C:\\school\\z.txt", "'C:\\school\\z.txt'", "C:\\school\\z.txt"},
      {"", "''", "\"\""},
  };
  for (const auto& c : cases) {
    // Names the failing row, as the loop shares its two checks among all of them.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shell_word(c.name, ShellStyle::kPosixSh), c.sh);
    EXPECT_EQ(shell_word(c.name, ShellStyle::kWindowsCmd), c.cmd);
  }
}

// The command prompt expands %NAME% inside double quotes as well.
TEST(ShellWordTest, ANameTheCommandPromptWouldExpandIsNotReadExactly) {
  const struct {
    const char* name;
    bool exact_in_cmd;
  } cases[] = {{"zirk1.txt", true}, {"100%.txt", true}, {"%x%.txt", false}, {"a%b%c%", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(shell_reads_exactly(c.name, ShellStyle::kPosixSh));
    // What counts is a second % anywhere after the first, so "a%b%c%" with three is refused as
    // well.
    EXPECT_EQ(shell_reads_exactly(c.name, ShellStyle::kWindowsCmd), c.exact_in_cmd);
  }
}

TEST(ShellWordTest, NameThatLooksLikeAnOptionComesAfterTheEndOfOptions) {
  EXPECT_EQ(file_argument("-x.txt", ShellStyle::kPosixSh), "-- -x.txt");
  // The guard stays outside the quotes, as quoting alone would not stop "-my file" from being read
  // as an option.
  EXPECT_EQ(file_argument("-my file", ShellStyle::kPosixSh), "-- '-my file'");
  EXPECT_EQ(file_argument("-my file", ShellStyle::kWindowsCmd), "-- \"-my file\"");
  EXPECT_EQ(file_argument("x-.txt", ShellStyle::kPosixSh), "x-.txt");
  // A lone dash begins with '-' too and gets the same guard.
  EXPECT_EQ(file_argument("-", ShellStyle::kPosixSh), "-- -");
}

}  // namespace
}  // namespace orglist
