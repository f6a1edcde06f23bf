#include "output/text_output.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "encoding/big5.h"
#include "testing/test_support.h"

namespace orglist {
namespace {

using testing::RecordingSink;

TEST(TextOutputTest, WritesLfAsCrLfOnlyOnFlush) {
  RecordingSink sink;
  TextOutput out(sink);
  out.write("a\nb");
  out.write("\n\n");
  // Both texts must still be held back here; the flush then joins them into a single write in
  // which each of the three LFs has become CR LF.
  EXPECT_TRUE(sink.writes.empty());
  out.flush();
  EXPECT_EQ(sink.writes, std::vector<std::string>{"a\r\nb\r\n\r\n"});
  out.flush();
  EXPECT_EQ(sink.writes.size(), 1u);  // nothing more to hand over
}

TEST(TextOutputTest, TextLargerThanTheBufferArrivesWhole) {
  std::string text;
  // Comes to 2590 bytes, or 2890 once each of the 300 LFs has gained its CR.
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
  // This sink takes one write and fails the next.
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
  // Still one failed write after the third flush: "third" was never offered to the sink, so output
  // cannot resume with a gap in it.
  EXPECT_EQ(sink.failed_writes, 1u);
}

// Bytes are judged as Big5 pairs, not singly: 0x9B before '3' is a lone C1 byte and is spelled
// out, while 0x9B before 0x40 leads a pair and stays. Likewise the 0x5B after 0xA4 is half a
// character, not a bracket.
TEST(TextOutputTest, ControlCharactersOfDataAreSpelledOutOnlyOnATerminal) {
  const struct {
    const char* what;
    std::string data;
    std::string on_terminal;
  } cases[] = {
      {"title sequence", "S\x1b]0;PWNED\x07", "S\\x1B]0;PWNED\\x07"},
      {"status request", "\x1b[6n", "\\x1B[6n"},
      {"backspace and lone CR", "ab\bc\rd", "ab\\x08c\\x0Dd"},
      {"DEL", "a\x7f", "a\\x7F"},
      {"TAB stays", "a\tb", "a\tb"},
      {"C1 as a byte",
       "\x9b"
       "31m\x80",
       "\\x9B31m\\x80"},
      {"Big5 pair whose second byte is [", "\xa4\x5b", "\xa4\x5b"},
      {"Big5 pair led by a C1 byte", "\x9b\x40", "\x9b\x40"},
      {"lone lead byte at the end", "n\xa4", "n\xa4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Off a terminal the same data must arrive byte for byte, so files and pipes get it unaltered.
    for (const bool terminal : {false, true}) {
      RecordingSink sink;
      sink.terminal = terminal;
      TextOutput out(sink);
      out.write_data(c.data);
      out.flush();
      EXPECT_EQ(sink.all(), terminal ? c.on_terminal : c.data);
    }
  }
}

TEST(TextOutputTest, NativeTextIsSpelledOutByItsOwnCharacterSet) {
  const struct {
    const char* what;
    std::string name;
    bool utf8;
    std::string on_terminal;
  } cases[] = {
      {"UTF-8 name", "\xe5\xad\xb8.txt", true, "\xe5\xad\xb8.txt"},
      {"UTF-8 C1 character",
       "a\xc2\x9b"
       "b",
       true, "a\\xC2\\x9Bb"},
      {"UTF-8 ESC",
       "a\x1b"
       "b",
       true, "a\\x1Bb"},
      {"not UTF-8",
       "a\x9b"
       "b\xff",
       true, "a\\x9Bb\\xFF"},
      {"cut UTF-8", "a\xe5\xad", true, "a\\xE5\\xAD"},
      // A right-to-left override and an isolate, which would show the rest
      // of the line reversed: by their codes.
      {"bidirectional controls",
       "a\xe2\x80\xaetxt.exe\xe2\x81\xa6"
       "b\xd8\x9c",
       true, "aU+202Etxt.exeU+2066bU+061C"},
      {"Big5 terminal", "\xbe\xc7\x9b", false, "\xbe\xc7\\x9B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSink sink;
    sink.terminal = true;
    // Selects how the name is divided into characters. As UTF-8, the valid pair C2 9B is a C1
    // character and both its bytes are spelled out; as Big5, BE C7 is a pair and stays, and the
    // final 9B has no partner and is spelled out.
    sink.native_utf8 = c.utf8;
    TextOutput out(sink);
    out.write_native(c.name);
    out.flush();
    EXPECT_EQ(sink.all(), c.on_terminal);
    // The escapes belong to the native run too, so the name is recorded as one piece.
    EXPECT_EQ(sink.native, std::vector<std::string>{c.on_terminal});
  }
}

TEST(TextOutputTest, RunsSayWhichTextIsNative) {
  RecordingSink sink;
  TextOutput out(sink);
  out.write("\xB5\x4C\xAA\x6B ");
  out.write_native("a.txt");
  out.write("\n");
  out.flush();
  // One write carries both kinds of text, yet the name must be marked apart: a sink such as
  // PosixOutput converts Big5 runs and passes native ones as they are.
  EXPECT_EQ(sink.writes, std::vector<std::string>{"\xB5\x4C\xAA\x6B a.txt\r\n"});
  EXPECT_EQ(sink.native, std::vector<std::string>{"a.txt"});
  EXPECT_EQ(sink.malformed_writes, 0u);
}

TEST(TextOutputTest, MoreRunsThanOneWriteHoldsArriveInOrder) {
  RecordingSink sink;
  TextOutput out(sink);
  std::string expected;
  std::vector<std::string> names;
  // Only 490 bytes in all, but the kind of text changes at every call, so it is the number of runs
  // that calls for a second write.
  for (int i = 0; i < 100; ++i) {
    const std::string name = std::to_string(i) + "n";
    out.write("\xA4\x40");
    out.write_native(name);
    expected.append("\xA4\x40").append(name);
    names.push_back(name);
  }
  out.flush();
  EXPECT_EQ(sink.all(), expected);
  EXPECT_EQ(sink.native, names);
  EXPECT_GT(sink.writes.size(), 1u);
  EXPECT_EQ(sink.malformed_writes, 0u);
}

TEST(TextOutputTest, LongTextIsNeverCutAndNeverSplitsACharacter) {
  // Big5 characters after one ASCII byte, and a long UTF-8 name: whatever
  // the buffer's size, every write must end on a character's end.
  std::string big5 = "x";
  // 3001 bytes; the leading x puts every pair at an odd offset in this string, so a cut by byte
  // count alone at an even offset would part one.
  for (int i = 0; i < 1500; ++i) big5 += "\xBE\xC7";
  std::string name;
  for (int i = 0; i < 1500; ++i) name += "\xe5\xad\xb8";
  RecordingSink sink;
  TextOutput out(sink);
  out.write_native(name);
  out.write(big5);
  out.write_data(big5);
  out.end_line();
  out.flush();
  EXPECT_EQ(sink.all(), name + big5 + big5 + "\r\n");
  EXPECT_GT(sink.writes.size(), 2u);
  for (const std::string& w : sink.writes) {
    SCOPED_TRACE(w.size());
    // No write ends on a Big5 lead byte after an odd run of them, nor inside
    // a UTF-8 character.
    if (w.find("\xBE\xC7") != std::string::npos && w.back() != '\n') {
      // Every pair here is BE C7, so a last byte of BE would mean a pair cut in two.
      EXPECT_EQ(static_cast<unsigned char>(w.back()), 0xC7);
    }
  }
  std::string names;
  for (const std::string& n : sink.native) names += n;
  EXPECT_EQ(names, name);
  // Each character of the name takes three bytes, so any other remainder would show a piece cut
  // inside one.
  for (const std::string& n : sink.native) EXPECT_EQ(n.size() % 3, 0u);
}

// Records the characters a converting sink reads: each Big5 run on its own,
// a lead byte with a second byte that fits as one character, any other byte
// alone.
class CharacterSink final : public TextSink {
 public:
  explicit CharacterSink(bool terminal) : terminal_(terminal) {}
  bool is_terminal() const override { return terminal_; }
  bool converts_big5() const override { return true; }
  bool write(const TextRun* runs, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(runs[i].data);
      for (std::size_t at = 0; at < runs[i].size;) {
        // The length is bounded by the run's end, so a lead byte that closes a run stands alone.
        // A4 in one run and A1 76 in the next read as two characters; in a single run they would
        // read as A4 A1 and then "v".
        const std::size_t length = big5_character_length(bytes + at, runs[i].size - at);
        characters.emplace_back(runs[i].data + at, length);
        at += length;
      }
    }
    return true;
  }
  std::vector<std::string> characters;

 private:
  bool terminal_;
};

// The backslash that opens an escape, 0x5C, is itself a valid second byte. Were A4 and "\x1B" to
// share a run, the sink would read A4 5C as one character and the escape would lose its backslash.
TEST(TextOutputTest, ALoneLeadByteOfTheDataNeverPairsWithWhatFollows) {
  using Characters = std::vector<std::string>;
  const struct {
    const char* what;
    bool terminal;
    void (*write)(TextOutput&);
    Characters read_as;
  } cases[] = {
      {"before a control character",
       true,
       [](TextOutput& out) { out.write_data("S\xA4\x1B"); },
       {"S", "\xA4", "\\", "x", "1", "B"}},
      {"before a spelled-out TAB",
       true,
       [](TextOutput& out) {
         out.write_spelled_out("\xA4");
         out.write("\\x09");
       },
       {"\xA4", "\\", "x", "0", "9"}},
      {"before the program's Chinese",
       true,
       [](TextOutput& out) {
         out.write_data("\xA4");
         out.write("\xA1\x76");  // 」
       },
       {"\xA4", "\xA1\x76"}},
      {"before the program's Chinese, not a terminal",
       false,
       [](TextOutput& out) {
         out.write_data("\xA4");
         out.write("\xA1\x76");
       },
       {"\xA4", "\xA1\x76"}},
      {"a pair whose second byte is a backslash stays one",
       true,
       [](TextOutput& out) { out.write_data("\xA4\x5C\x1B"); },
       {"\xA4\x5C", "\\", "x", "1", "B"}},
      {"a lead byte after a pair",
       true,
       [](TextOutput& out) { out.write_data("\xA4\xA4\xA4\x07"); },
       {"\xA4\xA4", "\xA4", "\\", "x", "0", "7"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CharacterSink sink(c.terminal);
    TextOutput out(sink);
    c.write(out);
    out.flush();
    EXPECT_EQ(sink.characters, c.read_as);
  }
}

TEST(TextOutputTest, StandardErrorEndsLinesWithLf) {
  RecordingSink sink;
  // With kLf, both an LF inside the text and end_line() give a bare LF.
  TextOutput err(sink, LineEnd::kLf);
  err.write("a\nb");
  err.end_line();
  err.flush();
  EXPECT_EQ(sink.all(), "a\nb\n");
}

TEST(TextOutputTest, NumbersAreWrittenWhole) {
  RecordingSink sink;
  TextOutput out(sink);
  out.write_number(0);
  out.write(" ");
  out.write_number(-2147483648LL);
  out.write(" ");
  // The lowest value has no positive counterpart in 64 bits, so its digits cannot be had by simply
  // negating it.
  out.write_number(INT64_MIN);
  out.write(" ");
  out.write_number(INT64_MAX);
  out.flush();
  EXPECT_EQ(sink.all(), "0 -2147483648 -9223372036854775808 9223372036854775807");
}

// A stream with a direct way to the system, whose first write through the
// sink fails; it counts what reaches it either way.
class FailingDirectSink final : public TextSink {
 public:
  bool write(const TextRun*, std::size_t) override {
    ++writes;
    return false;
  }
  DirectWrite direct_write() override {
    return {[](void* self, const char*, std::size_t size) -> std::ptrdiff_t {
              ++static_cast<FailingDirectSink*>(self)->direct_writes;
              return static_cast<std::ptrdiff_t>(size);
            },
            [](void*, const char*, std::size_t, std::ptrdiff_t) { return true; }, this};
  }
  int writes = 0;
  int direct_writes = 0;
};

TEST(TextOutputTest, TheLineWriterWritesNothingOnceAWriteHasFailed) {
  // Where the text gathered before the lines cannot be written, as where an
  // earlier write failed.
  for (const bool gathered : {true, false}) {
    SCOPED_TRACE(gathered);
    FailingDirectSink sink;
    TextOutput out(sink);
    out.write("heading\n");
    if (!gathered) out.flush();
    const DirectWrite lines = out.line_writer();
    EXPECT_TRUE(out.failed());
    EXPECT_LT(lines.write_some(lines.target, "line\r\n", 6), 0);
    EXPECT_FALSE(lines.finish(lines.target, "line\r\n", 6, -1));
    EXPECT_EQ(sink.writes, 1);
    EXPECT_EQ(sink.direct_writes, 0);
  }
  // A stream that has not failed gets its own direct way.
  FailingDirectSink sink;
  TextOutput out(sink);
  const DirectWrite lines = out.line_writer();
  EXPECT_EQ(lines.write_some(lines.target, "line\r\n", 6), 6);
  EXPECT_EQ(sink.direct_writes, 1);
}

}  // namespace
}  // namespace orglist
