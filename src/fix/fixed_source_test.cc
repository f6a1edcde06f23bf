/*
 * Tests FixedSource by building small files in memory, reading them through it and comparing every
 * byte that comes out. Lines are written as UTF-16 text with their line ends apart, then put
 * together and encoded, so one table of cases serves each encoding, line end and read size. Lists
 * that do not fit the file, failing reads, text after the data's end and reading again have tests
 * of their own. A supply that hands out changes list by list tests the joins between lists. The
 * last test closes the circle: it checks a file, makes the changes found and checks the result
 * again.
 */
#include "fix/fixed_source.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "check/check.h"
#include "encoding/cp950.h"
#include "encoding/input_encoding.h"
#include "organisation/organisation_reader.h"
#include "testing/test_support.h"

namespace orglist {
namespace {

using testing::MemorySource;

// A line of a file: its text and the line end after it ("" for none).
struct Line {
  std::u16string text;
  // Kept apart from the text so that a line removed from the expected file takes exactly its own
  // line end with it.
  std::string end;
};
using Lines = std::vector<Line>;

// How a file is saved.
struct Saved {
  // Only names the case in a failure's trace.
  const char* name;
  FoundEncoding encoding;
};
const Saved kEncodings[] = {
    {"Big5", FoundEncoding::kBig5},
    {"UTF-8", FoundEncoding::kUtf8},
    {"UTF-8 with a mark", FoundEncoding::kUtf8WithMark},
    {"UTF-16 LE", FoundEncoding::kUtf16Le},
    {"UTF-16 BE", FoundEncoding::kUtf16Be},
};

// Takes the unit apart by hand, so the result does not depend on the byte order of the machine:
// '1' (0x0031) gives 31 00 in little endian and 00 31 in big endian.
void put_unit(std::string& out, char16_t unit, bool big_endian) {
  const char high = static_cast<char>(unit >> 8);
  const char low = static_cast<char>(unit & 0xFF);
  out += big_endian ? high : low;
  out += big_endian ? low : high;
}

// `text` as `encoding` writes it; line ends are ASCII in every one.
std::string encoded(const std::u16string& text, FoundEncoding encoding) {
  std::string out;
  // Each UTF-16 unit is encoded by itself and surrogates are not joined, so the texts must stay
  // below U+10000.
  for (const char16_t c : text) {
    switch (encoding) {
      case FoundEncoding::kBig5:
        if (c < 0x80) {
          out += static_cast<char>(c);
        } else {
          // The character must be one that code page 950 has. The pair's high byte is the Big5
          // lead byte and goes first.
          const std::uint16_t pair = cp950::pair_for(c);
          out += static_cast<char>(pair >> 8);
          out += static_cast<char>(pair & 0xFF);
        }
        break;
      case FoundEncoding::kUtf8:
      case FoundEncoding::kUtf8WithMark:
        if (c < 0x80) {
          out += static_cast<char>(c);
        } else if (c < 0x800) {
          out += static_cast<char>(0xC0 | (c >> 6));
          out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
          // Three bytes take 4, 6 and 6 bits. The byte order mark 0xFEFF gives 0xE0 | 0xF, 0x80 |
          // 0x3B and 0x80 | 0x3F, which is EF BB BF.
          out += static_cast<char>(0xE0 | (c >> 12));
          out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (c & 0x3F));
        }
        break;
      case FoundEncoding::kUtf16Le:
      case FoundEncoding::kUtf16Be:
        put_unit(out, c, encoding == FoundEncoding::kUtf16Be);
        break;
    }
  }
  return out;
}

// Widens char by char, which is right for ASCII only; a byte of a longer sequence would become a
// character of its own.
std::u16string ascii(const std::string& text) { return {text.begin(), text.end()}; }

// The file of `lines` saved as `encoding`, with its byte order mark.
std::string file_of(const Lines& lines, FoundEncoding encoding) {
  std::u16string text;
  if (encoding == FoundEncoding::kUtf8WithMark || encoding == FoundEncoding::kUtf16Le ||
      encoding == FoundEncoding::kUtf16Be) {
    text += u'\uFEFF';
  }
  for (const Line& line : lines) text += line.text + ascii(line.end);
  return encoded(text, encoding);
}

// Everything `source` reads, in reads of at most `capacity` bytes; "<failed>"
// after what came when a read fails.
std::string read_all(ByteSource& source, std::size_t capacity) {
  // The capacity must be at least 1: a read into no space gives 0, which would pass for the end of
  // the file.
  std::string out;
  std::vector<unsigned char> buffer(capacity);
  for (;;) {
    const std::ptrdiff_t n = source.read(buffer.data(), capacity);
    if (n == 0) return out;
    if (n < 0) return out + "<failed>";
    out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
  }
}

// Adds the changes in the order given, which lets a case hand over a list that is out of line
// order.
LineFixes fixes_of(std::initializer_list<LineFix> list) {
  LineFixes fixes;
  for (const LineFix& fix : list) fixes.add(fix);
  return fixes;
}

LineFix count_at(std::int64_t line, std::int64_t count) {
  return {LineFix::Kind::kWriteCount, line, count};
}
// The 0 only fills the field; removing a line writes no count.
LineFix blank_at(std::int64_t line) { return {LineFix::Kind::kRemoveBlankLine, line, 0}; }
LineFix digits_at(std::int64_t line, std::int64_t count) {
  return {LineFix::Kind::kRewriteCount, line, count};
}

// The line ends a file may have: the same on every line, or each its own.
const std::vector<std::pair<const char*, std::vector<std::string>>> kLineEnds = {
    {"LF", {"\n"}},
    {"CR LF", {"\r\n"}},
    {"mixed, with a lone CR inside a line", {"\r\n", "\n", "\r\r\n", "\n"}},
};

// The lines of `texts` with line ends taken in turn from `ends`; the last
// line has none when `last_ends` is false.
Lines with_ends(const std::vector<std::u16string>& texts, const std::vector<std::string>& ends,
                bool last_ends) {
  Lines lines;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const bool last = i + 1 == texts.size();
    // With the four mixed ends the fifth line starts over with CR LF, and the third gets CR CR LF,
    // whose first CR is an ordinary byte of the line.
    lines.push_back({texts[i], last && !last_ends ? "" : ends[i % ends.size()]});
  }
  return lines;
}

TEST(FixedSourceTest, MakesEachChangeAndKeepsEveryOtherByte) {
  const std::u16string school = u"國立山海大學";
  const std::u16string arts = u"文學院";
  const struct {
    const char* what;
    std::vector<std::u16string> before;
    // FixedSource keeps a reference to this list, so it has to live as long as the source made
    // from it.
    LineFixes fixes;
    // The lines that stay, by index into `before`, with what each says now
    // ("" where it says what it said).
    std::vector<std::pair<std::size_t, std::u16string>> after;
  } cases[] = {
      {"a count raised",
       {school, u"1", arts, u"1", u"中文系", u"歷史系"},
       fixes_of({count_at(4, 2)}),
       {{0, u""}, {1, u""}, {2, u""}, {3, u"2"}, {4, u""}, {5, u""}}},
      {"a count with blanks before it and a note after it",
       {school, u"1", arts, u" \t 1  (系)", u"中文系", u"歷史系"},
       fixes_of({count_at(4, 2)}),
       {{0, u""}, {1, u""}, {2, u""}, {3, u" \t 2  (系)"}, {4, u""}, {5, u""}}},
      {"a signed count with leading zeros, one digit more",
       {school, u"+09", arts, u"-1"},
       fixes_of({count_at(2, 10), count_at(4, 0)}),
       {{0, u""}, {1, u"10"}, {2, u""}, {3, u"0"}}},
      {"a count on the last line",
       {school, u"1", arts, u"9"},
       fixes_of({count_at(4, 0)}),
       {{0, u""}, {1, u""}, {2, u""}, {3, u"0"}}},
      {"an empty blank line removed",
       {school, u"1", arts, u"2", u"中文系", u"", u"歷史系"},
       fixes_of({blank_at(6)}),
       {{0, u""}, {1, u""}, {2, u""}, {3, u""}, {4, u""}, {6, u""}}},
      {"a line of blanks removed, and a count changed after it",
       {school, u"2", arts, u"1", u"", u"  \t", u"中文系", u"理學院", u"1", u"數學系"},
       fixes_of({blank_at(5), blank_at(6), count_at(9, 0)}),
       {{0, u""}, {1, u""}, {2, u""}, {3, u""}, {6, u""}, {7, u""}, {8, u"0"}, {9, u""}}},
      {"counts typed in full-width digits, one of them off, written in 0-9",
       {school, u"\u3000２", arts, u"３ \t", u"中文系", u"歷史系", u"理學院", u"－１０\u3000"},
       fixes_of({digits_at(2, 2), digits_at(4, 2), digits_at(8, 0)}),
       {{0, u""}, {1, u"2"}, {2, u""}, {3, u"2 \t"}, {4, u""}, {5, u""}, {6, u""}, {7, u"0"}}},
      {"full-width counts with a note after them: the note stays",
       {school, u"2", arts, u"\u3000１\u3000個學系", u"中文系", u"理學院", u" ２ depts", u"a",
        u"b"},
       fixes_of({digits_at(4, 1), digits_at(7, 2)}),
       {{0, u""},
        {1, u""},
        {2, u""},
        {3, u"1\u3000個學系"},
        {4, u""},
        {5, u""},
        {6, u" 2 depts"},
        {7, u""},
        {8, u""}}},
  };
  for (const auto& c : cases) {
    for (const auto& [ends_name, ends] : kLineEnds) {
      for (const bool last_ends : {true, false}) {
        Lines after_lines;
        const Lines before = with_ends(c.before, ends, last_ends);
        for (const auto& [index, now] : c.after) {
          // An empty text means unchanged, so a case cannot expect a line to become empty. The
          // line end is looked up by the old index, since indexes shift once a blank line is left
          // out.
          after_lines.push_back({now.empty() ? before[index].text : now, before[index].end});
        }
        for (const Saved& saved : kEncodings) {
          SCOPED_TRACE(std::string(c.what) + ", " + ends_name + ", " + saved.name +
                       (last_ends ? "" : ", last line without its end"));
          const std::string expected = file_of(after_lines, saved.encoding);
          // Whatever the reads of the file and of the fixed text.
          for (const auto& [chunk, capacity] :
               {std::pair<std::size_t, std::size_t>{4096, 4096}, {1, 1}, {3, 7}}) {
            // Single-byte reads split UTF-16 units, Big5 pairs and UTF-8 sequences between reads;
            // 3 and 7 make the splits fall at changing places.
            MemorySource raw(file_of(before, saved.encoding), chunk);
            FixedSource fixed(raw, saved.encoding, c.fixes);
            EXPECT_EQ(read_all(fixed, capacity), expected) << chunk << " " << capacity;
            EXPECT_TRUE(fixed.all_made());
            EXPECT_FALSE(fixed.mismatched());
          }
        }
      }
    }
  }
}

TEST(FixedSourceTest, TellsWhatEachCountSaidBefore) {
  MemorySource raw("S\n-007\nC\n" + std::string(30, '9') + " more\n");
  // A named list, not a temporary, because the source refers to it until the reading is done.
  const LineFixes fixes = fixes_of({count_at(2, 1), count_at(4, 3)});
  FixedSource fixed(raw, FoundEncoding::kBig5, fixes);
  EXPECT_EQ(read_all(fixed, 4096), "S\n1\nC\n3 more\n");
  // Starts as true so that the check for false shows that old_count set it.
  bool cut = true;
  EXPECT_EQ(fixed.old_count(0, cut), "-007");
  EXPECT_FALSE(cut);
  // Of the 30 digits the first 23 are kept and the other 7 only set the cut flag; all 30 are
  // replaced in the output.
  EXPECT_EQ(fixed.old_count(1, cut), std::string(FixedSource::kMaxOldBytes, '9'));
  EXPECT_TRUE(cut);
}

// The mismatches arise at different stages. Two changes on one line, or changes out of order, are
// refused before a byte is read; a missing number or a name on a blank line shows at that line; a
// change behind a 0x1A is found still to be made when the file ends.
TEST(FixedSourceTest, AChangeTheBytesDoNotBearOutFailsTheRead) {
  const struct {
    const char* what;
    // May hold zero bytes: the UTF-16 case gives its length, as a plain literal would end at the
    // first of them.
    std::string file;
    LineFixes fixes;
  } cases[] = {
      {"no number on the count line", "S\n1\nC\nD\n", fixes_of({count_at(4, 1)})},
      {"the number on the next line", "S\n1\nC\n\n1\n", fixes_of({count_at(4, 1)})},
      {"a sign without digits", "S\n1\nC\n- 1\n", fixes_of({count_at(4, 1)})},
      {"a blank line that holds a name", "S\n1\nC\n1\n D\n", fixes_of({blank_at(5)})},
      {"a line past the end", "S\n1\nC\n0\n", fixes_of({count_at(5, 1)})},
      {"an empty line past the last line end", "S\n0\n", fixes_of({blank_at(3)})},
      {"a line after the data has ended", "S\n1\nC\x1A\n0\n", fixes_of({count_at(4, 1)})},
      {"two changes on one line", "S\n1\nC\n0\n", fixes_of({count_at(4, 1), blank_at(4)})},
      {"changes out of line order", "S\n1\nC\n0\n", fixes_of({count_at(4, 1), count_at(2, 1)})},
      {"full-width digits on a line of a name", "S\n1\nC\xA2\xB0\n", fixes_of({digits_at(3, 1)})},
      {"full-width digits over a blank line", "S\n1\nC\n \n", fixes_of({digits_at(4, 0)})},
      {"full-width digits over a 0x1A", "S\n1\nC\n\xA2\xB0\x1A\n", fixes_of({digits_at(4, 0)})},
      {"UTF-16 read as bytes", std::string("S\0\n\0001\0\n\0", 8), fixes_of({count_at(2, 2)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySource raw(c.file);
    FixedSource fixed(raw, FoundEncoding::kBig5, c.fixes);
    // These files fit in the first filling of the staging buffer, so the mismatch is met before
    // read hands out anything and the result is just the eight characters of the failure mark.
    const std::string read = read_all(fixed, 4096);
    EXPECT_EQ(read.substr(read.size() - 8), "<failed>");
    // Nothing of the fixed file comes out ahead of the failure that stops it.
    EXPECT_EQ(read.size(), 8u);
    EXPECT_TRUE(fixed.mismatched());
    EXPECT_FALSE(fixed.all_made());
  }
}

TEST(FixedSourceTest, AFailedReadOfTheFileFailsAndIsNoMismatch) {
  MemorySource raw("S\n1\nC\n0\nD\n", 4096, 5);
  const LineFixes fixes = fixes_of({count_at(4, 1)});
  FixedSource fixed(raw, FoundEncoding::kBig5, fixes);
  EXPECT_EQ(read_all(fixed, 4096), "<failed>");
  // The two failures are separate states, so a caller can tell a file that could not be read from
  // changes that do not belong to it. The bytes read before the failure are not taken for the
  // whole file.
  EXPECT_FALSE(fixed.mismatched());
  EXPECT_FALSE(fixed.all_made());
}

TEST(FixedSourceTest, BytesAfterA0x1AAndAHalfUnitPassAsTheyAre) {
  {
    // The 0x1A both ends the number and ends the data: the new count is written first, then the
    // same byte is handled again as ordinary text. The 5 after it is no longer on a counted line.
    MemorySource raw("S\n1\nC\n0\x1A\n5\nnot a count\n");
    const LineFixes fixes = fixes_of({count_at(4, 1)});
    FixedSource fixed(raw, FoundEncoding::kBig5, fixes);
    EXPECT_EQ(read_all(fixed, 4096), "S\n1\nC\n1\x1A\n5\nnot a count\n");
  }
  {
    // A UTF-16 file that ends inside a unit.
    MemorySource raw(std::string("S\0\n\0001\0\n\0\x41", 9));
    const LineFixes fixes = fixes_of({count_at(2, 0)});
    FixedSource fixed(raw, FoundEncoding::kUtf16Le, fixes);
    // Nine bytes go in and nine come out: the unit 31 00 becomes 30 00, and the lone 0x41 at the
    // end passes as half a unit.
    EXPECT_EQ(read_all(fixed, 4096), std::string("S\0\n\0000\0\n\0\x41", 9));
  }
}

TEST(FixedSourceTest, ReadsAgainFromTheStart) {
  MemorySource raw("S\n1\nC\n0\nD\n");
  raw.regular = true;
  const LineFixes fixes = fixes_of({count_at(4, 1)});
  FixedSource fixed(raw, FoundEncoding::kBig5, fixes);
  EXPECT_TRUE(fixed.is_regular_file());
  EXPECT_EQ(read_all(fixed, 3), "S\n1\nC\n1\nD\n");
  // Going back undoes the progress too, so the change is made a second time; all_made below speaks
  // of this second reading.
  EXPECT_TRUE(fixed.rewind());
  EXPECT_EQ(read_all(fixed, 4096), "S\n1\nC\n1\nD\n");
  EXPECT_TRUE(fixed.all_made());
}

// Gives the changes of `all` after a line, as many as a list holds, after
// reading the file from its start, as the check run again does.
class ListSupply final : public FixSupply {
 public:
  explicit ListSupply(std::vector<LineFix> all) : all_(std::move(all)) {}

  bool fixes_after(ByteSource& raw, std::int64_t after, LineFixes& into) override {
    ++asked;
    // Moves the position of `raw` on purpose: FixedSource must afterwards go back and skip what it
    // had already taken, or the text would go on from the wrong place.
    if (!raw.rewind()) return false;
    unsigned char buffer[512];
    while (raw.read(buffer, sizeof buffer) > 0) {
    }
    // `into` is the source's own list and still holds the changes just made, so it is started anew
    // before any is added.
    into.start_after(after);
    for (const LineFix& fix : all_) {
      // Goes on adding when the list is full; that is what leaves it incomplete and makes the
      // source ask again.
      if (fix.line > after - behind) into.add(fix);
    }
    return true;
  }

  // Counts over the life of the supply, across rewinds.
  int asked = 0;
  std::int64_t behind = 0;  // lines before `after` it gives again

 private:
  std::vector<LineFix> all_;
};

// More changes than one list holds: each list, made, is followed by the next
// the supply finds, and the file comes out whole.
TEST(FixedSourceTest, ChangesPastOneListAreMadeListByList) {
  constexpr int kColleges = 2500;
  std::string file = "S\n" + std::to_string(kColleges) + "\n";
  std::string expected = file;
  std::vector<LineFix> all;
  LineFixes first;
  for (int i = 0; i < kColleges; ++i) {
    file += "C\n0\nD\n";
    expected += "C\n1\nD\n";
    all.push_back(count_at(4 + 3 * i, 1));
    first.add(all.back());
  }
  // If everything fitted in one list, the supply would never be asked and the test would show
  // nothing.
  ASSERT_FALSE(first.complete());
  MemorySource raw(file);
  raw.regular = true;
  ListSupply supply(all);
  FixedSource fixed(raw, FoundEncoding::kBig5, first, &supply);
  EXPECT_EQ(read_all(fixed, 7), expected);
  EXPECT_TRUE(fixed.all_made());
  EXPECT_EQ(fixed.made(), std::size_t{kColleges});
  EXPECT_EQ(fixed.last_line_changed(), 4 + 3 * (kColleges - 1));
  // Asked twice, so three lists were made in all.
  EXPECT_EQ(supply.asked, 2);
  bool cut = true;
  // Old counts are kept for the first list only; the later lists start again at index 0 and must
  // not write over them.
  EXPECT_EQ(fixed.old_count(0, cut), "0");

  // Read again, the lists are found again.
  ASSERT_TRUE(fixed.rewind());
  EXPECT_EQ(read_all(fixed, 4096), expected);
  EXPECT_EQ(supply.asked, 4);

  // Without a supply, or with one that gives changes already made, the
  // file is not made at all.
  MemorySource alone(file);
  // An incomplete list without a supply is refused from the start, as the changes left out could
  // not be made.
  FixedSource unsupplied(alone, FoundEncoding::kBig5, first);
  EXPECT_EQ(read_all(unsupplied, 4096), "<failed>");
  MemorySource again(file);
  again.regular = true;
  // The counts stand 3 lines apart, so reaching back 3 lines gives exactly the last change made
  // once more. Its line is not after the last one changed, which the source takes for a mismatch.
  supply.behind = 3;
  FixedSource stuck(again, FoundEncoding::kBig5, first, &supply);
  const std::string read = read_all(stuck, 4096);
  // Only the ending is compared, because text from the first list has already gone out when the
  // second is found not to fit.
  EXPECT_EQ(read.substr(read.size() - 8), "<failed>");
  EXPECT_TRUE(stuck.mismatched());
  EXPECT_FALSE(stuck.all_made());
}

// The check of `file` read in `encoding`, as the program reads it.
void check_read_in(ByteSource& file, InputEncoding encoding, CheckResult& result) {
  // Declared before the reader, which reads through it, so that it is destroyed after it. It stays
  // null for Big5, which is read straight from the file.
  std::unique_ptr<ConvertingSource> converter;
  if (encoding != InputEncoding::kBig5)
    converter = std::make_unique<ConvertingSource>(file, encoding);
  OrganisationReader reader(converter != nullptr ? static_cast<ByteSource*>(converter.get())
                                                 : &file);
  check_organisation(reader, converter.get(), result);
}

// The changes the check gives, made by the fix, leave a file the check finds
// nothing wrong with, in the encoding it was read in.
TEST(FixedSourceTest, TheCheckOfAFixedFileFindsNoError) {
  // In the first case college A says 1 but lists a and b, so its count becomes 2 while the
  // school's 2 and B's 1 stay.
  const struct {
    const char* what;
    InputEncoding read_in;
    std::string file;
    std::string fixed;
  } cases[] = {
      {"a department added", InputEncoding::kBig5, "S\r\n2\r\nA\r\n1\r\na\r\nb\r\nB\r\n1\r\nc\r\n",
       "S\r\n2\r\nA\r\n2\r\na\r\nb\r\nB\r\n1\r\nc\r\n"},
      {"a blank line among departments, UTF-8", InputEncoding::kAuto,
       "\xEF\xBB\xBF學校\n2\n文學院\n2\n中文系\n\n歷史系\n理學院\n0\n",
       "\xEF\xBB\xBF學校\n2\n文學院\n2\n中文系\n歷史系\n理學院\n0\n"},
      {"a college added, UTF-16", InputEncoding::kUtf16,
       encoded(u"\uFEFFS\r\n1\r\nA\r\n1\r\na\r\nB\r\n1\r\nb", FoundEncoding::kUtf16Le),
       encoded(u"\uFEFFS\r\n2\r\nA\r\n1\r\na\r\nB\r\n1\r\nb", FoundEncoding::kUtf16Le)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySource raw(c.file);
    CheckResult before;
    check_read_in(raw, c.read_in, before);
    // Without an error and a change to begin with, the rest would pass on a file that was never
    // touched.
    ASSERT_GT(before.findings.summary().errors, 0);
    ASSERT_FALSE(before.fixes.empty());
    // A fresh source, since the check has read the first one.
    MemorySource again(c.file);
    // Uses the encoding the check found, not the one asked for: the latter may be automatic, and
    // the fix needs the actual units and byte order.
    FixedSource fixed(again, before.read_as, before.fixes);
    const std::string bytes = read_all(fixed, 4096);
    EXPECT_EQ(bytes, c.fixed);
    MemorySource written(bytes);
    CheckResult after;
    check_read_in(written, c.read_in, after);
    EXPECT_EQ(after.findings.summary().errors, 0);
    EXPECT_TRUE(after.fixes.empty());
    // The fixed bytes must also be recognised as the same encoding, so the mark and the byte order
    // have come through.
    EXPECT_EQ(after.read_as, before.read_as);
  }
}

}  // namespace
}  // namespace orglist
