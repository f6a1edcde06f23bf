/*
 * Drives run_organisation_listing against a fake platform and checks the exit status, the exact
 * bytes written and how far the awaited input was read, and in some tests how often the file was
 * closed. The fake is built from the file's contents (nullopt for no file), the standard input, a
 * limit on the writes that succeed, and the open failure to report. Positions matter as much as
 * text: a pause that ends at the first line end leaves position 1, and an input left alone stays
 * at 0.
 */
#include "app/run_sequence.h"

#include <gtest/gtest.h>

#include <string>

#include "app/exit_status.h"
#include "testing/test_support.h"

namespace orglist {
namespace {

using testing::FakePlatform;
using testing::MemorySource;
using testing::RecordingSink;

// The expected text ends in \r\n although the code under test writes \n: standard output converts
// line ends.
const std::string kCannotOpen = "\xB5\x4C\xAA\x6B\xB6\x7D\xB1\xD2 zirk1.txt\r\n";
const std::string kPrompt = "Press <enter> to continue ...\r\n";
const std::string kSchoolS = "\xBE\xC7\xAE\xD5\xA6\x57\xBA\xD9: S\r\n";

TEST(RunSequenceTest, MissingFileGivesTheMessageThePromptAndStatus1) {
  FakePlatform platform(std::nullopt, "\nmore\n");
  EXPECT_EQ(run_organisation_listing(platform), kExitCannotOpen);
  EXPECT_EQ(platform.opened_name, "zirk1.txt");
  EXPECT_EQ(platform.out().all(), kCannotOpen + kPrompt);
  // The pause stops after the first line end, so "more\n" stays unread.
  EXPECT_EQ(platform.in().position(), 1u);
  EXPECT_EQ(platform.closes, 0);
}

TEST(RunSequenceTest, ListingThenPromptInItsOwnWriteThenCloses) {
  FakePlatform platform("S\n0\n", "\n");
  EXPECT_EQ(run_organisation_listing(platform), kExitOk);
  // Two writes, because the listing is flushed before the prompt is added.
  EXPECT_EQ(platform.out().writes, (std::vector<std::string>{kSchoolS, kPrompt}));
  EXPECT_EQ(platform.closes, 1);
}

TEST(RunSequenceTest, FailedWriteGivesStatus2AndNothingAfterIt) {
  // The limit of 1 lets the school line out and fails the next write. Nothing is tried after that,
  // not even the prompt, hence a single failed write.
  FakePlatform platform("S\n1\nC\n0\n", "\n", 1);
  EXPECT_EQ(run_organisation_listing(platform), kExitWriteFailed);
  EXPECT_EQ(platform.out().all(), kSchoolS);
  EXPECT_EQ(platform.out().failed_writes, 1u);
  EXPECT_EQ(platform.in().position(), 1u);  // the pause still ran
  EXPECT_EQ(platform.closes, 1);
}

TEST(RunSequenceTest, CannotOpenWinsOverFailedWrite) {
  // With a limit of 0 the message cannot be written either, yet the open failure decides the
  // status because it is tested first.
  FakePlatform platform(std::nullopt, "", 0);
  EXPECT_EQ(run_organisation_listing(platform), kExitCannotOpen);
}

TEST(RunSequenceTest, StandardOutputThatIsTheFileGetsNothingAndTheRunStillPauses) {
  FakePlatform platform(std::nullopt, "\nmore\n", static_cast<std::size_t>(-1),
                        OpenFailure::kIsStandardOutput);
  EXPECT_EQ(run_organisation_listing(platform), kExitCannotOpen);
  EXPECT_EQ(platform.out().all(), "");
  EXPECT_EQ(platform.err().all(),
            "orglist: zirk1.txt: standard output is this very file; nothing was written\n");
  EXPECT_EQ(platform.in().position(), 1u);
}

TEST(RunSequenceTest, StandardInputAsTheFileWaitsForEnterAtTheTerminal) {
  FakePlatform platform("S\n0\n", "left alone\n");
  platform.terminal.emplace("\nmore\n");
  ListingOptions options;
  options.source = OrganisationSource("-", true);
  EXPECT_EQ(run_organisation_listing(platform, options), kExitOk);
  EXPECT_EQ(platform.opened_name, "standard input");
  EXPECT_EQ(platform.out().all(), kSchoolS + kPrompt);
  EXPECT_EQ(platform.terminal->position(), 1u);
  EXPECT_EQ(platform.in().position(), 0u);
}

TEST(RunSequenceTest, StandardInputAsTheFileWithoutATerminalDoesNotWait) {
  FakePlatform platform("S\n0\n", "left alone\n");
  ListingOptions options;
  options.source = OrganisationSource("-", true);
  EXPECT_EQ(run_organisation_listing(platform, options), kExitOk);
  // No terminal means no keyboard to wait on, so the prompt is left out too.
  EXPECT_EQ(platform.out().all(), kSchoolS);
  EXPECT_EQ(platform.in().position(), 0u);
}

TEST(RunSequenceTest, ReadsTheFileInTheInputEncoding) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string xue = "\xE5\xAD\xB8";  // 學 in UTF-8
  // The UTF-16 case gives its length, 2 bytes of mark and 4 units of 2 bytes, because its NUL
  // bytes would end a plain literal early.
  const struct {
    InputEncoding encoding;
    std::string file;
    std::string school;  // as listed
  } cases[] = {
      // Big5, when asked, takes every byte as it is, a mark included.
      {InputEncoding::kBig5, mark + "S\n0\n", mark + "S"},
      {InputEncoding::kBig5, xue + "\n0\n", xue},
      {InputEncoding::kUtf8, mark + "S\n0\n", "S"},
      {InputEncoding::kUtf8, xue + "\n0\n", "\xBE\xC7"},
      {InputEncoding::kAuto, xue + "\n0\n", "\xBE\xC7"},
      {InputEncoding::kUtf16,
       std::string("\xFF\xFE"
                   "S\0\n\0"
                   "0\0\n\0",
                   10),
       "S"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    FakePlatform platform(c.file, "\n");
    ListingOptions options;
    options.source.input_encoding = c.encoding;
    EXPECT_EQ(run_organisation_listing(platform, options), kExitOk);
    EXPECT_EQ(platform.out().all(),
              "\xBE\xC7\xAE\xD5\xA6\x57\xBA\xD9: " + c.school + "\r\n" + kPrompt);
    EXPECT_EQ(platform.closes, 1);
  }
}

}  // namespace
}  // namespace orglist
