/*
 * Checks, against a sink that records each write, when bytes are handed over, that splitting loses
 * none, and that a failure stops output.
 */
#include "text_output.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace orglist {
namespace {

using testing::RecordingSink;

TEST(TextOutputTest, WritesLfAsCrLfOnlyOnFlush) {
  RecordingSink sink;
  TextOutput out(sink);
  out.write("a\nb");
  out.write("\n\n");
  EXPECT_TRUE(sink.writes.empty());
  out.flush();
  EXPECT_EQ(sink.writes, std::vector<std::string>{"a\r\nb\r\n\r\n"});
  out.flush();
  EXPECT_EQ(sink.writes.size(), 1u);  // nothing more to hand over
}

TEST(TextOutputTest, TextLargerThanTheBufferArrivesWhole) {
  std::string text;
  // 2590 bytes, 2890 once each LF has its CR: eleven full buffers, and 74 bytes left for flush().
  for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i) + "\n";
  std::string expected;
  for (char c : text) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  RecordingSink sink;
  TextOutput out(sink);
  out.write(text);
  out.flush();
  EXPECT_EQ(sink.all(), expected);
}

TEST(TextOutputTest, NothingIsHandedOnAfterAFailedWrite) {
  // The sink takes one write and refuses the next.
  RecordingSink sink(1);
  TextOutput out(sink);
  out.write("first\n");
  out.flush();
  EXPECT_FALSE(out.failed());
  out.write("second\n");
  out.flush();
  EXPECT_TRUE(out.failed());
  out.write("third\n");
  out.flush();
  EXPECT_EQ(sink.all(), "first\r\n");
  // One, not two: the third flush() drops its bytes without calling the sink.
  EXPECT_EQ(sink.failed_writes, 1u);
}

}  // namespace
}  // namespace orglist
