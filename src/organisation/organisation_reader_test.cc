/*
 * Feeds small in-memory files to an OrganisationReader and checks what its reads deliver, whether
 * the reader is then failed, and what last_read records about the stop. Rules for names and for
 * counts are tables of cases, run again for several read sizes, so that the same bytes must give
 * the same result however they arrive. The remaining tests follow sequences of reads, because a
 * failure or the end of the data shows its full effect only in the read after it. A source is
 * declared before the reader that borrows it, and so outlives it.
 */
#include "organisation/organisation_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testing/test_support.h"

namespace orglist {
namespace {

using testing::MemorySource;

// The longest name that fits. The length is written out and not taken from kMaxNameBytes, so a
// changed limit makes the cases at 49 and 50 bytes fail.
const std::string k49(49, 'n');

// Every case runs with reads of these sizes, so that a CR LF pair, a count or
// a name split across reads behaves as when it arrives whole.
constexpr std::size_t kChunkSizes[] = {1, 2, 3, 4096};

// Copies the visible bytes, those before the first NUL. A Name only points into its reader's
// storage and holds until the next read, so a test that reads on takes its copy first.
std::string stored_name(Name name) { return std::string(name.text()); }

// One file and what two reads in a row make of it. `failed` and `end_of_data` describe the reader
// after the first read, before the second has had its effect.
struct NameCase {
  const char* what;
  std::string file;
  std::string name;
  bool failed;
  bool end_of_data;
  std::string next_name;  // what a second read_name delivers
};

// The limit counts bytes before the line end, and a CR belongs to the line end only when a LF
// follows. So 49 bytes and CR LF fit, while in 49 bytes, CR, x the CR is itself the 50th byte and
// fails the reader. Data that ends without a LF still delivers a name, and fails at once only if
// not one byte was there.
TEST(ReadNameTest, FollowsTheLineRules) {
  const NameCase cases[] = {
      {"plain line", "abc\nnext\n", "abc", false, false, "next"},
      {"empty line", "\nnext\n", "", false, false, "next"},
      {"spaces kept", "  a b  \n", "  a b  ", false, false, ""},
      {"49 bytes", k49 + "\nnext\n", k49, false, false, "next"},
      {"49 bytes then CR LF", k49 + "\r\nnext\n", k49, false, false, "next"},
      {"50 bytes", k49 + "x\nnext\n", k49, true, false, ""},
      {"49 bytes then lone CR", k49 + "\rx\nnext\n", k49, true, false, ""},
      {"CR LF only", "\r\nnext\n", "", false, false, "next"},
      {"CR CR LF", "A\r\r\nnext\n", "A\r", false, false, "next"},
      {"CR inside", "A\rB\n", "A\rB", false, false, ""},
      {"CR last byte", "A\r", "A\r", false, true, ""},
      {"CR before 0x1A", "A\r\x1A\n", "A\r", false, true, ""},
      {"last line without LF", "abc", "abc", false, true, ""},
      {"at the end", "", "", true, true, ""},
      {"0x1A mid line",
       "ab\x1A"
       "cd\nnext\n",
       "ab", false, true, ""},
      {"0x1A first",
       "\x1A"
       "abc\n",
       "", true, true, ""},
      {"Big5 bytes", "\xA4\xA4\xA4\xE5\n", "\xA4\xA4\xA4\xE5", false, false, ""},
  };
  // With 4096 these short lines stand whole in the block and can be delivered in place; with 1 to
  // 3 a longer line crosses blocks and is put together by read_name_on. Both ways must agree.
  for (std::size_t chunk : kChunkSizes) {
    for (const NameCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", chunk " + std::to_string(chunk));
      MemorySource source(c.file, chunk);
      OrganisationReader reader(&source);
      Name name = reader.read_name();
      EXPECT_EQ(stored_name(name), c.name);
      EXPECT_EQ(reader.is_failed(), c.failed);
      // Asked before the second read, which may itself meet the end: after "A\rB\n" the first stop
      // is kLineEnd, the second kEndOfData.
      EXPECT_EQ(reader.last_read().stop == ReadStop::kEndOfData, c.end_of_data);
      // After the 50-byte line an x is still unread, yet this read gives an empty name and not
      // "x", because the reader has failed for good.
      name = reader.read_name();
      EXPECT_EQ(stored_name(name), c.next_name);
    }
  }
}

TEST(ReadNameTest, NulIsStoredButEndsTheName) {
  // The length 9 is needed: without it the string would be built only up to the NUL and hold just
  // "a".
  MemorySource source(std::string("a\0b\nnext\n", 9));
  OrganisationReader reader(&source);
  Name name = reader.read_name();
  ASSERT_EQ(reader.last_read().stored, 3u);
  // Looks past name.size, which is 1 here, at the three bytes stored. The NUL and the b behind it
  // stay readable for a visitor that wants the line as it was.
  EXPECT_EQ(std::memcmp(name.data, "a\0b", 3), 0);
  EXPECT_EQ(stored_name(name), "a");
  name = reader.read_name();
  EXPECT_EQ(stored_name(name), "next");
  EXPECT_FALSE(reader.is_failed());
}

TEST(ReadNameTest, OverlongLineIsReadOnlyAsFarAsTheLimit) {
  // A line that never ends: the read must stop after its 50th byte.
  class EndlessLine final : public ByteSource {
   public:
    // Fills whatever room it is given and never reports an end or an error, so a reader that
    // searched for the line end without a limit would not return.
    std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) override {
      std::memset(buffer, 'x', capacity);
      total += capacity;
      return static_cast<std::ptrdiff_t>(capacity);
    }
    std::size_t total = 0;
  } endless;
  OrganisationReader reader(&endless);
  Name name = reader.read_name();
  EXPECT_EQ(stored_name(name), std::string(49, 'x'));
  EXPECT_TRUE(reader.is_failed());
  // One block is enough to find 49 bytes and no line end, so no second block may be asked for.
  EXPECT_LE(endless.total, OrganisationReader::kBlockBytes);
}

// One file and a single read_count on it. `end_of_data` is independent of `failed`: "5" with
// nothing behind it is a good count that also ends the data.
struct CountCase {
  const char* what;
  std::string file;
  Count expected;  // the count after the read; it starts at 42
  bool failed;
  bool end_of_data;
};

// Whitespace is skipped before the sign but not after it, so "- 5" has no number. Data of
// whitespace alone stops as kEndOfData, not kNoNumber, since no other byte was met. The smallest
// count is written as -2147483647 - 1 because 2147483648 does not fit an int.
TEST(ReadCountTest, FollowsTheCountRules) {
  const CountCase cases[] = {
      {"with words after", "3 colleges\n", 3, false, false},
      {"plus sign", "+7\n", 7, false, false},
      {"minus sign", "-2\n", -2, false, false},
      {"leading zeros", "007\n", 7, false, false},
      {"zero is not octal", "010\n", 10, false, false},
      {"comma ends it", "1,000\n", 1, false, false},
      {"CR LF", "5\r\n", 5, false, false},
      {"whitespace across lines", "\n\r\n \t\v\f 12\n", 12, false, false},
      {"largest", "2147483647\n", 2147483647, false, false},
      {"smallest", "-2147483648\n", -2147483647 - 1, false, false},
      {"many zeros", std::string(100, '0') + "2147483647\n", 2147483647, false, false},
      {"one past largest", "2147483648\n", 42, true, false},
      {"one past smallest", "-2147483649\n", 42, true, false},
      {"far too large", std::string(40, '9') + "\n", 42, true, false},
      {"far too small", std::string(1, '-') + std::string(40, '9') + "\n", 42, true, false},
      {"no digits", "x5\n", 42, true, false},
      {"sign alone", "+\n", 42, true, false},
      {"space after sign", "- 5\n", 42, true, false},
      {"two signs", "+-5\n", 42, true, false},
      {"full-width space",
       "\xA1\x40"
       "5\n",
       42, true, false},
      {"empty data", "", 42, true, true},
      {"only whitespace", "  \n\t\n ", 42, true, true},
      {"at the end", "5", 5, false, true},
      {"before 0x1A",
       "12\x1A"
       "3\n",
       12, false, true},
  };
  for (std::size_t chunk : kChunkSizes) {
    for (const CountCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", chunk " + std::to_string(chunk));
      MemorySource source(c.file, chunk);
      OrganisationReader reader(&source);
      // No case reads 42 from its file, so finding it afterwards shows that a failed read left the
      // count alone.
      Count count = 42;
      reader.read_count(count);
      EXPECT_EQ(count, c.expected);
      EXPECT_EQ(reader.is_failed(), c.failed);
      EXPECT_EQ(reader.last_read().stop == ReadStop::kEndOfData, c.end_of_data);
    }
  }
}

TEST(ReadCountTest, ReadErrorAmongTheDigitsFailsTheCount) {
  // "123\n": errors before the digits, among them and right after the last
  // one all fail the count; an error after the line end does not touch it.
  const struct {
    // How many bytes are served before the error. At 1 only the "1" of 123 arrives, and accepting
    // it would give a wrong count; at 4 the LF has already ended the digits, so the error is not
    // met.
    std::size_t fail_at;
    bool failed;
    Count expected;
  } cases[] = {{0, true, 42}, {1, true, 42}, {2, true, 42}, {3, true, 42}, {4, false, 123}};
  for (const auto& c : cases) {
    SCOPED_TRACE("read error at " + std::to_string(c.fail_at));
    MemorySource source("123\n", 4096, c.fail_at);
    OrganisationReader reader(&source);
    Count count = 42;
    reader.read_count(count);
    EXPECT_EQ(count, c.expected);
    EXPECT_EQ(reader.is_failed(), c.failed);
  }
}

TEST(ReadCountTest, CountOnTheLastLineIsReadButTheRestOfItsLineFails) {
  MemorySource source("7");
  OrganisationReader reader(&source);
  Count count = 0;
  reader.read_count(count);
  EXPECT_EQ(count, 7);
  // The count itself is good although it ran into the end of the data. Only the next read, which
  // finds nothing left to read, turns that into a failure.
  EXPECT_FALSE(reader.is_failed());
  EXPECT_EQ(stored_name(reader.read_name()), "");
  EXPECT_TRUE(reader.is_failed());
}

// read_count stops right behind the 5, so what follows is read as a name line and has a name's
// limit. With 50 spaces that read stores 49, fails the reader, and "next" is never reached.
TEST(RestOfCountLineTest, AllowsAtMost49BytesAfterTheNumber) {
  for (std::size_t tail : {std::size_t{0}, std::size_t{49}, std::size_t{50}}) {
    SCOPED_TRACE(tail);
    std::string file = "5";
    file.append(tail, ' ').append("\nnext\n");
    MemorySource source(file);
    OrganisationReader reader(&source);
    Count count = 0;
    reader.read_count(count);
    // Needed even with no spaces, to consume the line end; without it the next read would deliver
    // the empty rest of this line as a name.
    Name name = reader.read_name();  // the rest of the count line
    name = reader.read_name();
    EXPECT_EQ(count, 5);
    EXPECT_EQ(reader.is_failed(), tail == 50);
    EXPECT_EQ(stored_name(name), tail == 50 ? "" : "next");
  }
}

TEST(FailedReaderTest, StaysFailedAndReadsNothingMore) {
  MemorySource source("x\n5\nname\n");
  OrganisationReader reader(&source);
  Count count = 3;
  reader.read_count(count);  // "x" has no digits
  ASSERT_TRUE(reader.is_failed());
  // Meeting the x already took bytes from the source, so the values to compare with are noted
  // after the failure.
  const std::size_t position = source.position();
  const std::size_t reads = source.reads();
  const Name name = reader.read_name();
  reader.read_count(count);
  const Name rest = reader.read_name();
  EXPECT_EQ(stored_name(rest), "");
  EXPECT_EQ(stored_name(name), "");
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(reader.is_failed());
  EXPECT_EQ(source.position(), position);
  EXPECT_EQ(source.reads(), reads);
}

// A last line without a LF is delivered without failing the reader, but it marks the end of the
// data, and the count asked for next fails and keeps its 9.
TEST(FailedReaderTest, EndOfDataAloneFailsTheNextRead) {
  MemorySource source("last");
  OrganisationReader reader(&source);
  EXPECT_EQ(stored_name(reader.read_name()), "last");
  ASSERT_FALSE(reader.is_failed());
  Count count = 9;
  reader.read_count(count);
  EXPECT_TRUE(reader.is_failed());
  EXPECT_EQ(count, 9);
}

TEST(FailedReaderTest, UnopenedFileStartsFailed) {
  // nullptr selects the constructor taking a plain pointer, as that conversion is preferred to
  // building a unique_ptr. The reads below must then return before they touch the source.
  OrganisationReader reader(nullptr);
  EXPECT_TRUE(reader.is_failed());
  Name name = reader.read_name();
  EXPECT_EQ(stored_name(name), "");
}

// An error while a name is read looks like a file that ends there: three bytes served give "sch"
// and kEndOfData. kReadError is kept for counts, where a cut number would pass for a different
// one.
TEST(ReaderTest, ReadErrorOutsideACountEndsTheData) {
  MemorySource source("school\nmore\n", 4096, 3);
  OrganisationReader reader(&source);
  Name name = reader.read_name();
  EXPECT_EQ(stored_name(name), "sch");
  EXPECT_EQ(reader.last_read().stop, ReadStop::kEndOfData);
  EXPECT_FALSE(reader.is_failed());
}

TEST(ReaderTest, TellsWhetherBytesFollowTheEndOfFileByte) {
  const struct {
    // The literals below are split after \x1A because a hex escape takes in every hex digit that
    // follows, and c and d are hex digits.
    std::string file;
    std::size_t chunk;
    bool bytes_after;
  } cases[] = {
      {"ab\x1A", 4096, false},
      {"ab\x1A"
       "cd",
       4096, true},
      {"ab\x1A"
       "cd",
       3, true},  // the 0x1A ends a block: the next one is asked for
      {"ab\x1A", 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.file.size()) + " bytes, chunk " + std::to_string(c.chunk));
    MemorySource source(c.file, c.chunk);
    OrganisationReader reader(&source);
    // This read is what meets the 0x1A, so it comes before the two questions about it.
    Name name = reader.read_name();
    EXPECT_EQ(stored_name(name), "ab");
    EXPECT_TRUE(reader.text_after_walk().ended_at_eof_byte());
    EXPECT_EQ(reader.text_after_walk().has_bytes_after_eof_byte(), c.bytes_after);
  }
}

TEST(ReaderTest, ReadersDoNotShareTheirBuffers) {
  // Two readers at once, read in turns, each give their own file.
  MemorySource first_source("first school\n1\n");
  MemorySource second_source("second school\n2\n");
  OrganisationReader first(&first_source);
  OrganisationReader second(&second_source);
  const Name first_name = first.read_name();
  // Read while first_name is still held: with a shared block this would overwrite the bytes
  // first_name points at.
  const Name second_name = second.read_name();
  Count first_count = 0;
  Count second_count = 0;
  first.read_count(first_count);
  second.read_count(second_count);
  EXPECT_EQ(stored_name(first_name), "first school");
  EXPECT_EQ(stored_name(second_name), "second school");
  EXPECT_EQ(first_count, 1);
  EXPECT_EQ(second_count, 2);
}

TEST(ReaderTest, TellsTheLineAndColumnWhereTheLastReadLeftIt) {
  // What was read: n a name, c a count, r the rest of a count line.
  const struct {
    std::string file;
    std::string reads;
    std::int64_t line;
    std::int64_t column;
  } cases[] = {
      {"S\n", "n", 2, 0},          {"S\n  3 x\n", "nc", 2, 3},
      {"S\n  3 x\n", "ncr", 3, 0}, {"S\n\n\r\n \t-12\n", "nc", 4, 5},
      {"S\n\n\n", "nc", 4, 0},     {k49 + "x\n", "n", 1, 49},
      {"last", "n", 1, 4},         {"S\r\n7", "nc", 2, 1},
  };
  for (std::size_t chunk : kChunkSizes) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.file + ", reads " + c.reads + ", chunk " + std::to_string(chunk));
      MemorySource source(c.file, chunk);
      OrganisationReader reader(&source);
      Count count = 0;
      for (char read : c.reads) {
        // Both n and r go through read_name, since the rest of a count line is read as a name; the
        // two letters only make the table easier to follow.
        if (read == 'c') {
          reader.read_count(count);
        } else {
          reader.read_name();
        }
      }
      EXPECT_EQ(reader.last_read().line, c.line);
      EXPECT_EQ(reader.last_read().column, c.column);
    }
  }
}

TEST(FailedReaderTest, AReadThatReadsNothingKeepsTheStopThatEndedReading) {
  const struct {
    std::string file;
    ReadStop stop;
  } cases[] = {
      {"x5\n", ReadStop::kNoNumber},
      {"99999999999\n", ReadStop::kOutOfRange},
      {"", ReadStop::kEndOfData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    MemorySource source(c.file);
    OrganisationReader reader(&source);
    Count count = 0;
    reader.read_count(count);
    ASSERT_TRUE(reader.is_failed());
    // On a failed reader both calls return before they set a stop, so the reason noted by the
    // first read_count can still be reported after the walk has gone on.
    reader.read_name();
    reader.read_count(count);
    EXPECT_EQ(reader.last_read().stop, c.stop);
    EXPECT_EQ(reader.last_read().stored, 0u);
  }
  // Here the first read stores 49 bytes, so the second shows that `stored` is cleared even when
  // nothing is read, while the stop stays kTooLong.
  MemorySource cut(k49 + "xyz\n");
  OrganisationReader reader(&cut);
  Name name = reader.read_name();
  EXPECT_EQ(reader.last_read().stored, 49u);
  name = reader.read_name();
  EXPECT_EQ(reader.last_read().stop, ReadStop::kTooLong);
  EXPECT_EQ(reader.last_read().stored, 0u);
}

}  // namespace
}  // namespace orglist
