#include "app/pause.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "testing/test_support.h"

namespace orglist {
namespace {

using testing::MemorySource;
using testing::RecordingSink;

// The two positions differ only when a 50th byte is met. In "50th byte left" the x is read and
// then given back, leaving 49, while the pipe stays at 50. In "CR as the 50th byte" the x after
// the CR is read as well, to see whether it is an LF, so the pipe stands at 51 and two bytes go
// back on a seekable input.
TEST(WaitForEnterTest, ReadsOneLineAndLeavesTheRest) {
  const std::string k48(48, 'k');
  const std::string k49(49, 'k');
  const std::size_t kNever = MemorySource::kNever;
  const struct {
    const char* what;
    std::string input;
    std::size_t fail_at;
    std::size_t left_at_seekable;  // where the next reader starts, input seekable
    std::size_t left_at_pipe;      // the same, input a pipe
  } cases[] = {
      {"empty line", "\nrest", kNever, 1, 1},
      {"short line", "abc\nrest", kNever, 4, 4},
      {"CR LF", "abc\r\nrest", kNever, 5, 5},
      {"lone CR", "a\rb\nrest", kNever, 4, 4},
      {"CR CR LF", "a\r\r\nrest", kNever, 4, 4},
      {"49 bytes", k49 + "\nrest", kNever, 50, 50},
      {"49 bytes, CR LF", k49 + "\r\nrest", kNever, 51, 51},
      {"50th byte left", k49 + "xyz\nrest", kNever, 49, 50},
      {"CR as the 49th byte", k48 + "\rxyz\nrest", kNever, 49, 50},
      {"CR as the 50th byte", k49 + "\rxyz\nrest", kNever, 49, 51},
      {"CR as the 50th byte, last", k49 + "\r", kNever, 49, 50},
      {"at the end", "", kNever, 0, 0},
      {"line without LF", "abc", kNever, 3, 3},
      {"0x1A ends it",
       "ab\x1A"
       "cd\nrest",
       kNever, 3, 3},
      {"read error", "abc\nrest", 2, 2, 2},
  };
  for (const auto& c : cases) {
    for (const bool seekable : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (seekable ? ", seekable" : ", pipe"));
      MemorySource input(c.input, 4096, c.fail_at);
      input.seekable = seekable;
      RecordingSink sink;
      TextOutput out(sink);
      out.write("prompt\n");
      wait_for_enter(out, input);
      EXPECT_EQ(sink.all(), "prompt\r\n");  // flushed before the wait
      EXPECT_EQ(input.position(), seekable ? c.left_at_seekable : c.left_at_pipe);
    }
  }
}

TEST(WaitForEnterTest, TakesTheWholeTypedLineFromATerminal) {
  // Over 49 bytes, a lone CR where the 50th byte would be, and a 0x1A typed
  // in the line: none of them leaves the rest of it for the next reader.
  for (const std::string& line : {std::string(60, 'x'), std::string(49, 'x') + "\r\r",
                                  std::string("ab\x1A"
                                              "cd rm -rf x"),
                                  std::string("\x1A")}) {
    SCOPED_TRACE(::testing::PrintToString(line));
    MemorySource input(line + "\nnext\n");
    input.seekable = false;
    input.interactive = true;
    RecordingSink sink;
    TextOutput out(sink);
    wait_for_enter(out, input);
    // The 1 is the LF. With 49 x and two CRs, the first CR is dropped because the line is full,
    // and the second joins the LF as the line end, giving position 52.
    EXPECT_EQ(input.position(), line.size() + 1);
  }
}

// A CR is left out only directly before the LF; a lone one is kept as text, as in "F\rF".
TEST(WaitForEnterTest, GivesTheLineItKept) {
  const struct {
    std::string typed;
    std::string kept;
  } cases[] = {
      {"F\r\n", "F"},   {"f\n", "f"},       {"\n", ""},
      {" F\r\n", " F"}, {"F\rF\n", "F\rF"}, {std::string(60, 'F') + "\n", std::string(49, 'F')},
  };
  for (const auto& c : cases) {
    for (const bool interactive : {true, false}) {
      SCOPED_TRACE(::testing::PrintToString(c.typed) + (interactive ? " typed" : " piped"));
      MemorySource input(c.typed + "next\n");
      input.seekable = false;
      input.interactive = interactive;
      RecordingSink sink;
      TextOutput out(sink);
      EnteredLine entered;
      // An old size must not survive, or the empty line would come back as seven bytes.
      entered.size = 7;  // whatever it held before
      wait_for_enter(out, input, &entered);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(entered.bytes), entered.size), c.kept);
    }
  }
  // The input ends with the line.
  MemorySource input("F");
  RecordingSink sink;
  TextOutput out(sink);
  EnteredLine entered;
  wait_for_enter(out, input, &entered);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entered.bytes), entered.size), "F");
}

// The bytes of each width are those a terminal in UTF-8, or a console in
// Big5 (code page 950), gives for the letter typed.
TEST(IsLetterAloneTest, TakesTheLetterAloneInEitherCaseAndWidth) {
  const struct {
    char letter;
    std::string typed;
    bool takes;
  } cases[] = {
      {'A', "A", true},
      {'A', "a", true},
      {'A', "\xEF\xBC\xA1", true},  // Ａ in UTF-8
      {'A', "\xEF\xBD\x81", true},  // ａ
      {'A', "\xA2\xCF", true},      // Ａ in Big5
      {'A', "\xA2\xE9", true},      // ａ
      {'F', "\xA2\xD4", true},
      {'F', "\xEF\xBD\x86", true},
      {'V', "\xA2\xFE", true},  // ｖ, the last of its row
      {'W', "\xA3\x40", true},  // ｗ, the first of the next
      {'W', "\xEF\xBC\xB7", true},
      {'Z', "\xA3\x43", true},
      {'Z', "\xA2\xE8", true},
      {'A', "", false},
      {'A', "AA", false},
      {'A', " A", false},
      {'A', "A ", false},
      {'A', "B", false},
      {'A', "\xEF\xBC\xA2", false},  // Ｂ
      {'A', "\xA2\xD0", false},      // Ｂ in Big5
      {'A', "\xA2\xCF\xA2\xCF", false},
      {'F', "\xA2\xCF", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.letter) + " " + ::testing::PrintToString(c.typed));
    EnteredLine line;
    line.size = c.typed.size();
    std::copy(c.typed.begin(), c.typed.end(), line.bytes);
    EXPECT_EQ(is_letter_alone(line, c.letter), c.takes);
  }
}

// Four bytes take four reads although the source would hand out up to 4096 at once. A larger
// request would show as fewer reads and could swallow input meant for the next reader.
TEST(WaitForEnterTest, AsksForOneByteAtATime) {
  MemorySource input("abc\n", 4096);
  RecordingSink sink;
  TextOutput out(sink);
  wait_for_enter(out, input);
  EXPECT_EQ(input.reads(), 4u);
}

}  // namespace
}  // namespace orglist
