/*
 * Runs whole listings and the closing pause against in-memory streams, with no real file or
 * terminal. A fake platform supplies the file, records each write and counts closes, so a test can
 * check the exit status, the exact bytes and how much input was taken. The pause is also driven
 * alone, through a table of inputs. Each test builds its own streams, so no state passes from one
 * test to the next.
 */
#include "run_sequence.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_support.h"

namespace orglist {
namespace {

using testing::MemorySource;
using testing::RecordingSink;

// Expected bytes carry CR LF although the program writes a bare LF: the text output converts line
// ends before the sink sees them.
const std::string kCannotOpen = "\xB5\x4C\xAA\x6B\xB6\x7D\xB1\xD2 zirk1.txt\r\n";
const std::string kPrompt = "Press <enter> to continue ...\r\n";
const std::string kSchoolS = "\xBE\xC7\xAE\xD5\xA6\x57\xBA\xD9: S\r\n";

class FakePlatform final : public Platform {
 public:
  // `fail_writes_from` counts writes from 0: 0 fails the first, 1 lets one through. The default,
  // -1 converted to `std::size_t`, is the largest value, so no write in a test reaches it.
  FakePlatform(std::optional<std::string> file, std::string input,
               std::size_t fail_writes_from = static_cast<std::size_t>(-1))
      : stdout_(fail_writes_from), stdin_(std::move(input), 1) {
    if (file) file_.emplace(*file);
  }

  ByteSource* open_file_for_update(const char* name) override {
    opened_name = name;
    // An empty `file_` plays the file that cannot be opened. Otherwise the pointer is to a member,
    // so it stays valid after `close_file`, which only counts.
    return file_ ? &*file_ : nullptr;
  }
  void close_file(ByteSource* file) override {
    EXPECT_EQ(file, &*file_);
    ++closes;
  }
  ByteSink& standard_output() override { return stdout_; }
  ByteSource& standard_input() override { return stdin_; }

  RecordingSink& out() { return stdout_; }
  MemorySource& in() { return stdin_; }

  std::string opened_name;
  int closes = 0;

 private:
  std::optional<MemorySource> file_;
  RecordingSink stdout_;
  MemorySource stdin_;
};

TEST(RunSequenceTest, MissingFileGivesTheMessageThePromptAndStatus1) {
  FakePlatform platform(std::nullopt, "\nmore\n");
  EXPECT_EQ(run_organisation_listing(platform), kExitCannotOpen);
  EXPECT_EQ(platform.opened_name, "zirk1.txt");
  EXPECT_EQ(platform.out().all(), kCannotOpen + kPrompt);
  EXPECT_EQ(platform.in().position(), 1u);
  EXPECT_EQ(platform.closes, 0);
}

TEST(RunSequenceTest, ListingThenPromptInItsOwnWriteThenCloses) {
  FakePlatform platform("S\n0\n", "\n");
  EXPECT_EQ(run_organisation_listing(platform), kExitOk);
  // Comparing the list of writes, not the joined text, pins the boundary: the listing must reach
  // the sink before the prompt does.
  EXPECT_EQ(platform.out().writes, (std::vector<std::string>{kSchoolS, kPrompt}));
  EXPECT_EQ(platform.closes, 1);
}

TEST(RunSequenceTest, FailedWriteGivesStatus2AndNothingAfterIt) {
  FakePlatform platform("S\n1\nC\n0\n", "\n", 1);
  EXPECT_EQ(run_organisation_listing(platform), kExitWriteFailed);
  EXPECT_EQ(platform.out().all(), kSchoolS);
  // One failure, though the prompt is still handed to the output afterwards: after a failed write
  // the sink is not tried again.
  EXPECT_EQ(platform.out().failed_writes, 1u);
  EXPECT_EQ(platform.in().position(), 1u);  // the pause still ran
  EXPECT_EQ(platform.closes, 1);
}

TEST(RunSequenceTest, CannotOpenWinsOverFailedWrite) {
  // Even the failure message is lost here, yet the open failure decides the status because it is
  // tested first.
  FakePlatform platform(std::nullopt, "", 0);
  EXPECT_EQ(run_organisation_listing(platform), kExitCannotOpen);
}

TEST(WaitForEnterTest, ReadsOneLineAndNothingBeyondIt) {
  const std::string k49(49, 'k');
  const struct {
    const char* what;
    std::string input;
    std::size_t fail_at;
    // Counts the ending too: 49 bytes with CR LF take 51, since a line end is recognised before
    // the limit on kept bytes applies.
    std::size_t bytes_read;
  } cases[] = {
      {"empty line", "\nrest", MemorySource::kNever, 1},
      {"short line", "abc\nrest", MemorySource::kNever, 4},
      {"CR LF", "abc\r\nrest", MemorySource::kNever, 5},
      {"lone CR", "a\rb\nrest", MemorySource::kNever, 4},
      {"49 bytes", k49 + "\nrest", MemorySource::kNever, 50},
      {"49 bytes, CR LF", k49 + "\r\nrest", MemorySource::kNever, 51},
      {"50th byte looked at, rest left", k49 + "xyz\nrest", MemorySource::kNever, 50},
      {"at the end", "", MemorySource::kNever, 0},
      {"line without LF", "abc", MemorySource::kNever, 3},
      {"0x1A ends it",
       "ab\x1A"
       "cd\nrest",
       MemorySource::kNever, 3},
      {"read error", "abc\nrest", 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySource input(c.input, 4096, c.fail_at);
    RecordingSink sink;
    TextOutput out(sink);
    out.write("prompt\n");
    wait_for_enter(out, input);
    EXPECT_EQ(sink.all(), "prompt\r\n");  // flushed before the wait
    EXPECT_EQ(input.position(), c.bytes_read);
  }
}

TEST(WaitForEnterTest, AsksForOneByteAtATime) {
  MemorySource input("abc\n", 4096);
  RecordingSink sink;
  TextOutput out(sink);
  wait_for_enter(out, input);
  // Three letters and the LF, one read each, though the source is set up with 4096.
  EXPECT_EQ(input.reads(), 4u);
}

}  // namespace
}  // namespace orglist
