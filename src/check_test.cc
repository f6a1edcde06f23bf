/*
 * Runs the check on files held in memory and compares what it reports: lines, kinds, messages,
 * summary and exit status. The table and summary tests go through check(), which splits the
 * printed output back into a Report. The last test is a property over generated files: FileMaker
 * writes one from a seed, and where check_organisation finds no error, names_as_written and
 * names_listed must agree. names_as_written parses the bytes by itself, without the reader, so a
 * mistake in the reader shows as a difference.
 */
#include "check.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "exit_status.h"
#include "listing.h"
#include "test_support.h"

namespace orglist {
namespace {

using testing::FakePlatform;
using testing::MemorySource;
using testing::RecordingSink;

// Entry i of `where` and entry i of `messages` come from the same line of output.
struct Report {
  std::vector<std::string> where;  // "LINE:error" or "LINE:warning", in order
  std::vector<std::string> messages;
  std::string summary;
  int status;
};

// Lines of the form FILE:LINE: KIND: TEXT fill `where` and `messages`; a line of another form
// replaces `summary`, so the last such line is kept.
Report check(const std::string& file) {
  FakePlatform platform(file, "");
  Report report;
  report.status = run_check(platform, "zirk1.txt");
  const std::string out = platform.out().all();
  const std::string prefix = "zirk1.txt:";
  std::size_t start = 0;
  // Only text closed by CRLF counts as a line, so output with bare line feeds would leave the
  // report empty.
  for (std::size_t end; (end = out.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = out.substr(start, end - start);
    // FILE:LINE: KIND: TEXT, or the summary line.
    const std::size_t digits = line.find_first_not_of("0123456789", prefix.size());
    // In "zirk1.txt:3: error: text" the prefix takes 10 bytes, `digits` is 11, this search starts
    // at 13 and `kind_end` is 18, so the text begins at 20. In a summary a space follows the
    // prefix, `digits` stays at 10 and the test below fails.
    const std::size_t kind_end = line.find(": ", digits + 2);
    if (line.compare(0, prefix.size(), prefix) == 0 && digits > prefix.size() &&
        line.compare(digits, 2, ": ") == 0 && kind_end != std::string::npos) {
      report.where.push_back(line.substr(prefix.size(), digits - prefix.size()) + ":" +
                             line.substr(digits + 2, kind_end - digits - 2));
      report.messages.push_back(line.substr(kind_end + 2));
    } else {
      report.summary = line;
    }
  }
  return report;
}

using Where = std::vector<std::string>;

TEST(CheckTest, ReportsEachProblemAtItsLine) {
  // With the lone lead byte added the name is 49 bytes, just within the limit, so the missing
  // second byte is the one error to report.
  const std::string k48(48, 'n');
  const struct {
    const char* what;
    std::string file;
    Where where;
    int status;
    std::string says;  // a part of the first message
  } cases[] = {
      {"clean", "S\r\n2\r\nC1\r\n1\r\nD1\r\nC2\r\n0\r\n", {}, kExitOk, ""},
      {"blank lines before a count", "S\n\n \n2\nC1\n0\nC2\n\n0\n", {}, kExitOk, ""},
      {"count on the last line, nothing owed", "S\n0", {}, kExitOk, ""},
      {"0x1A at the very end", "S\n0\n\x1A", {}, kExitOk, ""},
      {"blank lines at the end", "S\n0\n\n\r\n", {}, kExitOk, ""},
      {"name of 50 bytes",
       "S\n1\n" + std::string(50, 'n') + "\n0\n",
       {"3:error"},
       kExitErrorsFound,
       "of 50 bytes is over the limit of 49"},
      {"count without a number", "S\nx5\n", {"2:error"}, kExitErrorsFound, "\"x5\""},
      {"full-width digit", "S\n\xA2\xB1\n", {"2:error"}, kExitErrorsFound, "(full-width)"},
      {"count out of range", "S\n2147483648\n", {"2:error"}, kExitErrorsFound, "out of range"},
      {"over 49 bytes after a count",
       "S\n1 " + std::string(50, 'c') + "\nC\n0\n",
       {"2:error"},
       kExitErrorsFound,
       "51 bytes stand after"},
      {"colleges owed",
       "S\n3\nC1\n0\n",
       {"2:error"},
       kExitErrorsFound,
       "3 colleges called for here, but the file ends after 1"},
      {"departments owed",
       "S\n1\nC1\n4\nD1\n",
       {"4:error"},
       kExitErrorsFound,
       "4 departments called for here, but the file ends after 1"},
      {"count on the last line, names owed", "S\n1", {"2:error"}, kExitErrorsFound, "ends after 0"},
      {"empty file", "", {"1:error"}, kExitErrorsFound, "before the school name"},
      {"byte that is not Big5",
       "S\n1\nC\x80\n0\n",
       {"3:error"},
       kExitErrorsFound,
       "byte \\x80 at column 2"},
      {"lone lead byte",
       "S\n1\n" + k48 + "\xA4\n0\n",
       {"3:error"},
       kExitErrorsFound,
       "a first byte without its second"},
      {"UTF-8 byte order mark",
       "\xEF\xBB\xBFS\n0\n",
       {"1:error"},
       kExitErrorsFound,
       "byte order mark"},
      {"UTF-8 text",
       "S\n1\n\xE5\x9C\x8B\xE7\xAB\x8B\n0\n\xE5\x9C\x8B\n",
       {"3:error", "5:warning"},
       kExitErrorsFound,
       "iconv -f UTF-8 -t BIG5"},
      {"0x1A with data after it",
       "S\n0\n\x1Amore\n",
       {"3:error"},
       kExitErrorsFound,
       "0x1A ends the data"},
      {"text after a count", "S\n0 colleges\n", {"2:warning"}, kExitOk, "ignored: \" colleges\""},
      {"negative count", "S\n-3\n", {"2:warning"}, kExitOk, "(-3) lists none"},
      {"lines after the last",
       "S\n0\n\nextra\n\nmore\n",
       {"4:warning"},
       kExitOk,
       "3 lines from here on are ignored"},
      {"count far beyond the file",
       "S\n2000000000\nC\n0\n",
       {"2:error", "2:warning"},
       kExitErrorsFound,
       "2000000000 colleges"},
      {"blank line between colleges",
       "S\n2\nC1\n0\n\nC2\n0\n",
       {"5:warning", "6:error"},
       kExitErrorsFound,
       "a college name is empty"},
      {"NUL inside a name",
       std::string("S\n1\nC\0D\n0\n", 10),
       {"3:error"},
       kExitErrorsFound,
       "a NUL byte at column 2 cuts a college name short"},
      {"control bytes are spelled out",
       "S\n0 \x1b[31m\n",
       {"2:warning"},
       kExitOk,
       "\" \\x1B[31m\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Report report = check(c.file);
    EXPECT_EQ(report.where, c.where);
    EXPECT_EQ(report.status, c.status);
    // Cases that set `says` also expect entries in `where`, so a report without messages has
    // failed already; the guard keeps messages[0] from reading an empty vector.
    if (!c.says.empty() && !report.messages.empty()) {
      EXPECT_NE(report.messages[0].find(c.says), std::string::npos) << report.messages[0];
    }
    EXPECT_FALSE(report.summary.empty());
  }
}

// The summary has two forms: totals of what the file lists when nothing was found, else counts of
// errors and warnings. The second file earns one warning for the negative count and one for the
// line left over.
TEST(CheckTest, SummaryCountsWhatTheListingShows) {
  EXPECT_EQ(check("S\n2\nC1\n2\nD1\nD2\nC2\n0\n").summary,
            "zirk1.txt: no problems found: 1 school, 2 colleges, 2 departments");
  EXPECT_EQ(check("S\n-1\nx\n").summary, "zirk1.txt: 0 errors, 2 warnings");
}

// The whole output is one error line without a line number, and no summary follows.
TEST(CheckTest, CannotOpenSaysWhy) {
  FakePlatform platform(std::nullopt, "", static_cast<std::size_t>(-1), OpenFailure::kReadOnly);
  EXPECT_EQ(run_check(platform, "zirk1.txt"), kExitCannotOpen);
  EXPECT_EQ(platform.out().all(),
            "zirk1.txt: error: cannot open it: the file is read-only; it must be writable, though"
            " it is never changed\r\n");
}

// With working output this file would give kExitErrorsFound, as "x" stands where a count is due;
// the failed write must take its place.
TEST(CheckTest, FailedOutputWinsOverErrorsFound) {
  FakePlatform platform("S\nx\n", "", 0);
  EXPECT_EQ(run_check(platform, "zirk1.txt"), kExitWriteFailed);
}

// The file as a person reads it, line by line: the school's name, then the
// count on the first line that is not blank, then for each college its name,
// its count and its departments' names. Returns false where it runs short.
bool names_as_written(const std::string& bytes, std::vector<std::string>& names) {
  std::string text = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // A carriage return is dropped only before a line feed; one that ends the text stays in the
    // line.
    if (!line.empty() && line.back() == '\r' && end < text.size()) line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  std::size_t next = 0;
  // Passes over blank lines before the number. `name` does not: there a blank line is an empty
  // name.
  auto count = [&](long& value) {
    while (next < lines.size() && lines[next].find_first_not_of(" \t\v\f\r") == std::string::npos) {
      ++next;
    }
    if (next == lines.size()) return false;
    // std::stol stops after the digits, so "0 colleges" gives 0, but it throws where the line
    // starts with no number. Call this only for files in which the check found no errors.
    value = std::stol(lines[next++]);
    return true;
  };
  auto name = [&](const char* label) {
    if (next == lines.size()) return false;
    names.push_back(label + lines[next++]);
    return true;
  };
  long colleges = 0;
  if (!name("school ") || !count(colleges)) return false;
  for (long c = 0; c < colleges; ++c) {
    long departments = 0;
    if (!name("college ") || !count(departments)) return false;
    for (long d = 0; d < departments; ++d) {
      if (!name("department ")) return false;
    }
  }
  return true;
}

// Reads the names back from the printed listing, with the same level words in front that
// names_as_written uses, so the two lists compare directly.
std::vector<std::string> names_listed(const std::string& file) {
  // The labels start with no, two and four spaces, so a line can match one of them at most.
  static const std::string kLabels[] = {
      "\xBE\xC7\xAE\xD5\xA6\x57\xBA\xD9: ", "  \xBE\xC7\xB0\x7C\xA6\x57\xBA\xD9: ",
      "    \xBE\xC7\xA8\x74\xA6\x57\xBA\xD9: "};
  static const std::string kLevels[] = {"school ", "college ", "department "};
  MemorySource source(file, 7);
  OrganisationReader reader(&source);
  RecordingSink sink;
  TextOutput out(sink);
  print_listing(reader, out);
  std::vector<std::string> names;
  // Each write to the sink is taken as one whole line, and the 2 below leaves out its two-byte
  // line end.
  for (const std::string& line : sink.writes) {
    for (int level = 0; level < 3; ++level) {
      if (line.compare(0, kLabels[level].size(), kLabels[level]) == 0) {
        names.push_back(kLevels[level] + line.substr(kLabels[level].size(),
                                                     line.size() - kLabels[level].size() - 2));
        break;
      }
    }
  }
  return names;
}

// Files as people write them by hand, with their slips.
class FileMaker {
 public:
  // The seed alone fixes the file, so the seed a failure prints is enough to make it again.
  explicit FileMaker(unsigned seed) : random_(seed) {}

  std::string make() {
    // Chosen before any line is written, as end() and count_line() read it.
    line_end_ = chance(50) ? "\r\n" : "\n";
    std::string file = name() + end();
    const int colleges = count_value();
    file += count_line(colleges);
    for (int c = 0; c < colleges; ++c) {
      file += name() + end();
      const int departments = count_value();
      file += count_line(departments);
      for (int d = 0; d < departments; ++d) file += name() + end();
    }
    if (chance(10)) file += name() + end();                             // a line too many
    // Offsets count bytes, so the cut, the 0x1A and the extra line end can fall inside a pair or a
    // CRLF, or at the very end.
    if (chance(5)) file.erase(pick(0, static_cast<int>(file.size())));  // cut short
    if (chance(4)) file.insert(pick(0, static_cast<int>(file.size())), "\x1A");
    if (chance(5)) file.insert(pick(0, static_cast<int>(file.size())), line_end_);
    return file;
  }

 private:
  bool chance(int percent) { return pick(0, 99) < percent; }
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  // About one line in fifty ends in a carriage return alone, which names_as_written does not take
  // as a line end, so the next line joins it.
  std::string end() { return chance(2) ? "\r" : line_end_; }

  int count_value() {
    if (chance(5)) return -pick(1, 3);
    return pick(0, 3);
  }

  std::string count_line(int value) {
    std::string line;
    if (chance(10)) line += line_end_;  // a blank line before it
    if (chance(10)) line += " ";
    if (chance(3)) line += "\xA2\xB1";  // a full-width digit
    if (chance(5) && value >= 0) line += "+";
    line += std::to_string(value);
    // With the space, 2 to 61 bytes follow the number, on both sides of the limit of 49.
    if (chance(15)) line += " " + std::string(pick(1, 60), 'c');
    return line + end();
  }

  std::string name() {
    std::string name;
    // A long name of 20 to 27 pairs is 40 to 54 bytes: 24 pairs fit the limit of 49, 25 do not.
    // Zero characters give an empty name.
    const int characters = chance(10) ? pick(20, 27) : pick(0, 10);
    for (int i = 0; i < characters; ++i) {
      // Of the 40 values, 0 to 3 give printable ASCII, 4 and 5 the rare bad bytes, and the other
      // 34 a pair of Big5 shape.
      switch (pick(0, 39)) {
        case 0:
        case 1:
        case 2:
        case 3:
          name += static_cast<char>(pick(0x20, 0x7E));
          break;
        case 4:
          name += chance(50) ? "\x80" : "\xE5\x9C\x8B";  // not Big5; UTF-8
          break;
        case 5:
          // Added as a char, since appending the literal "\0" would add nothing.
          if (chance(20)) name += '\0';
          break;
        default:
          name += static_cast<char>(pick(0xA4, 0xC6));
          name += static_cast<char>(pick(0xA1, 0xFE));
      }
    }
    return name;
  }

  std::mt19937 random_;
  std::string line_end_;
};

TEST(CheckTest, WithoutErrorsTheListingShowsTheFileAsWritten) {
  int clean = 0;
  constexpr int kFiles = 4000;
  for (unsigned seed = 0; seed < kFiles; ++seed) {
    const std::string file = FileMaker(seed).make();
    {
      MemorySource source(file, 5);
      OrganisationReader reader(&source);
      RecordingSink ignored;
      TextOutput out(ignored);
      // Warnings do not exclude a file: text after a count or lines after the last must leave both
      // lists of names equal.
      if (check_organisation(reader, "zirk1.txt", out).errors > 0) continue;
    }
    ++clean;
    std::vector<std::string> written;
    ASSERT_TRUE(names_as_written(file, written)) << "seed " << seed;
    ASSERT_EQ(names_listed(file), written) << "seed " << seed;
  }
  // Enough files pass for the property to say something.
  EXPECT_GT(clean, kFiles / 5);
}

}  // namespace
}  // namespace orglist
