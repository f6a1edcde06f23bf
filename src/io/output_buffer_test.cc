/*
 * Checks when OutputBuffer calls its writer, with what, and what it holds afterwards. The writer
 * used here notes each call in a Recorder that the test keeps, and can be told to fail after a
 * number of successes. Most cases use a buffer of eight chars, small enough to fill with short
 * literals.
 */
#include "io/output_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orglist {
namespace {

// Records each hand-on as one string; fails from the `fail_from`th on.
template <typename Unit>
struct Recorder {
  std::vector<std::basic_string<Unit>> writes;
  // The largest size_t by default, a count that writes never reaches, so no write fails unless a
  // test sets this.
  std::size_t fail_from = static_cast<std::size_t>(-1);
};

template <typename Unit>
struct RecordingWriter {
  // The buffer keeps its own copy of the writer, so the record is reached through a pointer and
  // must outlive the buffer.
  Recorder<Unit>* recorder;
  bool operator()(const Unit* units, std::size_t count) const {
    if (recorder->writes.size() >= recorder->fail_from) return false;
    recorder->writes.emplace_back(units, count);
    return true;
  }
};

using Bytes = OutputBuffer<char, 8, RecordingWriter<char>>;

// A full buffer waits until another unit arrives. With "ab" held, the 17 units that follow first
// top it up to "abcdefgh", then "ijklmnop" goes out, and "qrst" stays until hand_on().
TEST(OutputBufferTest, HandsOnOnlyFullBuffersUntilAskedAndKeepsTheOrder) {
  const struct {
    const char* what;
    std::vector<std::string> appends;
    std::vector<std::string> when_full;  // handed on before hand_on()
    std::string left;                    // what hand_on() then hands on
  } cases[] = {
      {"less than full", {"abc", "de"}, {}, "abcde"},
      {"exactly full waits", {"abcd", "efgh"}, {}, "abcdefgh"},
      {"one unit more", {"abcdefgh", "i"}, {"abcdefgh"}, "i"},
      {"larger than the buffer", {"ab", "cdefghijklmnopqrst"}, {"abcdefgh", "ijklmnop"}, "qrst"},
      {"empty appends", {"", "ab", ""}, {}, "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder<char> recorder;
    Bytes buffer(RecordingWriter<char>{&recorder});
    for (const std::string& a : c.appends) EXPECT_TRUE(buffer.append(a.data(), a.size()));
    EXPECT_EQ(recorder.writes, c.when_full);
    EXPECT_EQ(buffer.size(), c.left.size());
    EXPECT_TRUE(buffer.hand_on());
    std::vector<std::string> all = c.when_full;
    // hand_on() does not call the writer for an empty buffer, so no empty string is expected in
    // the record.
    if (!c.left.empty()) all.push_back(c.left);
    EXPECT_EQ(recorder.writes, all);
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_TRUE(buffer.hand_on());  // nothing more to hand on
    EXPECT_EQ(recorder.writes, all);
  }
}

TEST(OutputBufferTest, MakesRoomOnlyWhenWhatIsAskedDoesNotFit) {
  Recorder<char> recorder;
  Bytes buffer(RecordingWriter<char>{&recorder});
  ASSERT_TRUE(buffer.append("abcde", 5));
  EXPECT_TRUE(buffer.make_room(3));
  EXPECT_TRUE(recorder.writes.empty());
  EXPECT_EQ(buffer.room(), 3u);
  // A converter writes in place and says how much.
  buffer.free_space()[0] = 'f';
  buffer.added(1);
  // Six units are held and two more fit, so asking for three forces a hand-on.
  EXPECT_TRUE(buffer.make_room(3));
  EXPECT_EQ(recorder.writes, std::vector<std::string>{"abcdef"});
  EXPECT_EQ(buffer.room(), 8u);
}

TEST(OutputBufferTest, AFailedHandOnIsReportedAndEmptiesTheBuffer) {
  Recorder<char> recorder;
  recorder.fail_from = 1;
  Bytes buffer(RecordingWriter<char>{&recorder});
  // The first eight units get out. The next eight fill the buffer, and the 17th forces the hand-on
  // that fails: "ijklmnop" is dropped and "q" is never copied in.
  EXPECT_FALSE(buffer.append("abcdefghijklmnopq", 17));
  EXPECT_EQ(recorder.writes, std::vector<std::string>{"abcdefgh"});
  EXPECT_EQ(buffer.size(), 0u);
  // The buffer takes units again after a failure; only the next hand-on reports one.
  ASSERT_TRUE(buffer.append("xy", 2));
  EXPECT_FALSE(buffer.hand_on());
  EXPECT_EQ(buffer.size(), 0u);
  ASSERT_TRUE(buffer.append("abcdefgh", 8));
  EXPECT_FALSE(buffer.make_room(1));
  EXPECT_EQ(buffer.size(), 0u);
}

TEST(OutputBufferTest, WideUnitsAreCopiedWhole) {
  Recorder<wchar_t> recorder;
  OutputBuffer<wchar_t, 4, RecordingWriter<wchar_t>> buffer(RecordingWriter<wchar_t>{&recorder});
  const std::wstring text = L"\x5B78\x6821\x540D\x7A31\x3002";  // 學校名稱。
  ASSERT_TRUE(buffer.append(text.data(), text.size()));
  ASSERT_TRUE(buffer.hand_on());
  // Five units in a buffer of four go out as four and one, which would come out wrong if sizes
  // were taken in bytes.
  EXPECT_EQ(recorder.writes, (std::vector<std::wstring>{text.substr(0, 4), text.substr(4)}));
}

}  // namespace
}  // namespace orglist
