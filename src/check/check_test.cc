/*
 * Tests the check from the outside: a file given as bytes goes through run_check() or
 * check_organisation(), and the report that comes out is compared as text. ServingPlatform stands
 * in for the system, serves the file and records the output, and parse() splits that into findings
 * and a summary. Tables of small files pin down the wording, the line numbers and the exit status.
 * Larger tests build files by rule or at random and hold the check against what the listing
 * prints, or against a walk that takes every name alone. Further tests cover sizes past 2^31,
 * failing reads and failing output.
 */
#include "check/check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "app/check_run.h"
#include "app/exit_status.h"
#include "check/check_messages.h"
#include "organisation/listing.h"
#include "testing/hand_edited_school.h"
#include "testing/test_support.h"

namespace orglist {
namespace {

using testing::FakePlatform;
using testing::HandEditedSchool;
using testing::MemorySource;
using testing::RecordingSink;
using Lines = std::vector<std::string>;

// The file as the platform opens it for the check: its bytes, where a read
// fails (if anywhere), whether it is a device, and what the command line
// says it is saved in.
struct Served {
  // Left implicit so that a table row or a call can give the file in braces, such as {"S\n0\n"}.
  // The defaults are a file that can be read to its end, is no device and has its encoding found
  // from its bytes.
  Served(std::string file_bytes, std::size_t fail_at_byte = MemorySource::kNever,
         bool is_device = false, InputEncoding saved_in = InputEncoding::kAuto)
      : bytes(std::move(file_bytes)),
        fail_at(fail_at_byte),
        device(is_device),
        encoding(saved_in) {}

  std::string bytes;
  std::size_t fail_at;
  bool device;
  InputEncoding encoding;
};

// A MemorySource that can also pass for a device and counts how often it is read. The counter
// belongs to the platform and is held by reference, so the platform must outlive the file it
// opened.
class ServedFile final : public ByteSource {
 public:
  ServedFile(const Served& served, std::size_t& reads)
      : source_(served.bytes, 4096, served.fail_at), device_(served.device), reads_(reads) {}
  std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) override {
    // Counted before the read itself, so a read that fails is counted too. ADeviceIsNotRead relies
    // on this: zero means that nobody tried.
    ++reads_;
    return source_.read(buffer, capacity);
  }
  bool is_device() const override { return device_; }

 private:
  MemorySource source_;
  bool device_;
  std::size_t& reads_;
};

class ServingPlatform final : public Platform {
 public:
  explicit ServingPlatform(Served served) : served_(std::move(served)) {}
  // The path and the purpose are ignored: whatever is opened, the bytes of served_ come back, from
  // their start, in a new ServedFile. `reads` goes on counting over several openings.
  OpenResult open_for_update(const char*, OpenFor) override {
    return OpenResult::opened(std::make_unique<ServedFile>(served_, reads));
  }
  OpenResult open_standard_input() override { return open_for_update("-", OpenFor::kReading); }
  Language user_language() override { return language; }
  void start_output(OutputEncoding, StreamText) override {}
  TextSink& standard_output() override { return out; }
  TextSink& standard_error() override { return err; }
  // An empty source of its own. A check of standard input goes through open_standard_input()
  // above, which serves the same file as a path does.
  ByteSource& standard_input() override { return in_; }

  // The sinks are public because tests both read them after the run and set them up before it, as
  // with `out.unicode`.
  RecordingSink out;
  RecordingSink err;
  std::size_t reads = 0;
  Language language = Language::kEnglish;

 private:
  Served served_;
  MemorySource in_{""};
};

struct Report {
  Lines findings;       // "LINE: KIND: TEXT", what follows "zirk1.txt:", in order
  std::string summary;  // what follows "zirk1.txt: " on the last line
  // Stays -1 until parse() stores the status it is given; several tests hand parse() a plain 0
  // because they do not look at it.
  int status = -1;
};

// Every line must name the file and end; all but the last hold a line
// number after the name.
Report parse(const std::string& out, int status, const std::string& file_name = "zirk1.txt") {
  // Splits on CR LF and takes the last line as the summary. "zirk1.txt:2: error: x\r\nzirk1.txt: 1
  // error\r\n" gives one finding, "2: error: x", and the summary "1 error". Output without any
  // complete line gives an empty report, which the tests that use findings[0] must rule out first.
  Report report;
  report.status = status;
  const std::string prefix = file_name + ":";
  std::size_t start = 0;
  Lines lines;
  for (std::size_t end; (end = out.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = out.substr(start, end - start);
    EXPECT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
    // A line shorter than the prefix has already failed the expectation above, but the test goes
    // on; without the minimum, substr() would throw for a start past the end.
    lines.push_back(line.substr(std::min(prefix.size(), line.size())));
  }
  // After the loop `start` stands just behind the last line end, so any bytes left over belong to
  // a line that was not ended.
  EXPECT_EQ(start, out.size()) << "a line without its line end";
  if (lines.empty()) return report;
  // The summary has a space after the colon and a finding has none. One space at most is dropped,
  // so a summary that began with two would still show as a difference.
  report.summary = lines.back().substr(lines.back().compare(0, 1, " ") == 0 ? 1 : 0);
  lines.pop_back();
  report.findings = lines;
  return report;
}

Report check(const Served& served, Language language = Language::kEnglish) {
  ServingPlatform platform(served);
  platform.language = language;
  // The same name that parse() expects by default; another name here would have to be given to
  // parse() as well.
  OrganisationSource source("zirk1.txt");
  source.input_encoding = served.encoding;
  const int status = run_check(platform, source);
  return parse(platform.out.all(), status);
}

// "LINE: error" or "LINE: warning" of each finding, in either language:
// the Chinese kinds are 錯誤： and 警告： (in Big5).
Lines where(const Lines& findings) {
  const std::string kError = "\xBF\xF9\xBB\x7E\xA1\x47";
  const std::string kWarning = "\xC4\xB5\xA7\x69\xA1\x47";
  Lines kinds;
  for (const std::string& f : findings) {
    // `at` is the place just past "LINE: ", so `line` holds the number with its colon and space,
    // and the kind is looked for from there.
    const std::size_t at = f.find(": ") + 2;
    const std::string line = f.substr(0, at);
    if (f.compare(at, kError.size(), kError) == 0) {
      kinds.push_back(line + "error");
    } else if (f.compare(at, kWarning.size(), kWarning) == 0) {
      kinds.push_back(line + "warning");
    } else {
      // English kinds end in an ASCII colon and a space: "2: error: the number" is cut at the
      // second ": " and leaves "2: error". The Chinese ones end in a full-width colon, which this
      // search would miss, so they are compared by their bytes before.
      kinds.push_back(f.substr(0, f.find(": ", at)));
    }
  }
  return kinds;
}

// `count` Big5 characters, 中 each.
std::string big5_pairs(std::size_t count) {
  // Two bytes to a character: big5_pairs(200) is 400 bytes long.
  std::string pairs;
  for (std::size_t i = 0; i < count; ++i) pairs += "\xA4\xA4";
  return pairs;
}

// UTF-8 text as the check writes it, in Big5.
std::string big5(const std::string& utf8) {
  // Goes through TextOutput, the same conversion that the report's own texts pass through, so
  // expected texts can be written in UTF-8 in the tests. The flush must come before the sink is
  // read, or the text might still be in the buffer.
  RecordingSink sink;
  TextOutput out(sink);
  out.write_utf8(utf8);
  out.flush();
  return sink.all();
}

// What the summary adds as soon as one error is found; reports with warnings alone must come
// without it.
const std::string kNotMeant = "; the listing would not show what the file means";

TEST(CheckTest, ReportsEachProblemAtItsLine) {
  // With 48 bytes before it, a lone lead byte is byte 49: the name is just within the limit, and
  // the bad byte is the one finding.
  const std::string k48(48, 'n');
  // A row is a file and its full report. One traced through: "S\n2\nA\n3\nd1\n" owes 2 of the 3
  // departments of A, and the second college is missing with its count, for which the listing
  // repeats the 3. That is 2 names, then 1 college and 3 departments, or 6 empty lines in all. The
  // findings are compared from the line number on, the summary without the file name.
  const struct {
    const char* what;
    Served file;
    Lines findings;
    std::string summary;
    int status;
  } cases[] = {
      {"clean",
       {"S\r\n2\r\nC1\r\n1\r\nD1\r\nC2\r\n0\r\n"},
       {},
       "no problems found: 1 school, 2 colleges, 1 department",
       kExitOk},
      {"blank lines before a count",
       {"S\n\n \n2\nC1\n0\nC2\n\n0\n"},
       {},
       "no problems found: 1 school, 2 colleges, 0 departments",
       kExitOk},
      {"count on the last line, nothing owed",
       {"S\n0"},
       {},
       "no problems found: 1 school, 0 colleges, 0 departments",
       kExitOk},
      {"0x1A at the very end",
       {"S\n0\n\x1A"},
       {},
       "no problems found: 1 school, 0 colleges, 0 departments",
       kExitOk},
      {"blank lines at the end",
       {"S\n0\n\n\r\n"},
       {},
       "no problems found: 1 school, 0 colleges, 0 departments",
       kExitOk},
      {"blanks after names, ASCII and full-width",
       {"S \n1\nC\xA1\x40\n1\n\xBE\xC7\t\n"},
       {"1: warning: the school name ends with blanks (spaces or full-width spaces), which are"
        " part of the name. Remove them",
        "3: warning: a college name ends with blanks (spaces or full-width spaces), which are"
        " part of the name. Remove them",
        "5: warning: a department name ends with blanks (spaces or full-width spaces), which are"
        " part of the name. Remove them"},
       "0 errors, 3 warnings",
       kExitOk},
      {"blanks before a name",
       {"S\n1\n  C\n1\n\xA1\x40"
        "D\n"},
       {"3: warning: a college name starts with blanks (spaces or full-width spaces); the listing"
        " shows them, out of line with the other names. Remove them",
        "5: warning: a department name starts with blanks (spaces or full-width spaces); the"
        " listing shows them, out of line with the other names. Remove them"},
       "0 errors, 2 warnings",
       kExitOk},
      {"a form feed and a vertical tab are blanks too",
       {"S\f\n1\n\vC\n0\n"},
       {"1: warning: the school name ends with blanks (spaces or full-width spaces), which are"
        " part of the name. Remove them",
        "3: warning: a college name starts with blanks (spaces or full-width spaces); the listing"
        " shows them, out of line with the other names. Remove them"},
       "0 errors, 2 warnings",
       kExitOk},
      {"a pair ending in 0x40 is no blank",
       {"S\n1\nC\xA4\x40\n0\n"},
       {},
       "no problems found: 1 school, 1 college, 0 departments",
       kExitOk},
      {"name of 50 bytes",
       {"S\n1\n" + std::string(50, 'n') + "\n0\n"},
       {"3: error: a college name of 50 bytes (50 characters) is over the limit of 49 bytes (24 "
        "Chinese characters); the listing would cut it to"
        " 49 bytes and list every later name empty. Shorten it"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"count without a number",
       {"S\nx5\n"},
       {"2: error: the number of colleges is due, but the line holds \"x5\"; the listing would list"
        " no college. Write it in digits 0-9"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"full-width digit",
       {"S\n\xA2\xB1\n"},
       {"2: error: the number of colleges is due, but the line holds \"\xA2\xB1\" (full-width); the"
        " listing would list no college. Write it in half-width digits: 2"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"full-width digits after a full-width space",
       {"S\n\xA1\x40\xA2\xB0\xA2\xAF\n"},
       {"2: error: the number of colleges is due, but the line holds \"\xA1\x40\xA2\xB0\xA2\xAF\""
        " (full-width); the listing would list no college. Write it in half-width digits: 10"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"a name where a count is due, and no count before it that explains it: no number is"
       " to be written over the name",
       // 學校, 1, 文學院, 理學院 in Big5.
       {"\xBE\xC7\xAE\xD5\n1\n\xA4\xE5\xBE\xC7\xB0\x7C\n\xB2\x7A\xBE\xC7\xB0\x7C\n"},
       {"4: error: the number of departments is due, but the line holds "
        "\"\xB2\x7A\xBE\xC7\xB0\x7C\","
        " a name. The file goes wrong here or above it in a way that no count written anew and no"
        " blank line removed explains: a count may be missing, or several mistakes stand"
        " together. Mend it by hand"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"department count without a number, after one that was read",
       {"S\n2\nC1\n2\nD1\nD2\nC2\nx\n"},
       {"8: error: the number of departments is due, but the line holds \"x\"; the listing would"
        " repeat the last number of departments read, with empty names, for this college and"
        " every later one. Write it in digits 0-9"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"department count without a number, none read before",
       {"S\n2\nC1\n0\nC2\nx\n"},
       {"6: error: the number of departments is due, but the line holds \"x\"; the listing would"
        " list this college and every later one with an empty name and no departments. Write it"
        " in digits 0-9"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"count out of range",
       {"S\n2147483648\n"},
       {"2: error: the number of colleges is out of range (-2147483648 to 2147483647); the listing"
        " would list no college"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"over 49 bytes after a count",
       {"S\n1 " + std::string(50, 'c') + "\nC\n0\n"},
       {"2: error: 51 bytes stand after the number of colleges, over the limit of 49; the listing"
        " would list every later name empty. Shorten them or remove them"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"a college count too large",
       {"S\n3\nC1\n0\n"},
       {"2: error: line 2 says 3 colleges, but only 1 college follows; write 1"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"a department count too large in the last college",
       {"S\n1\nC1\n4\nD1\n"},
       {"4: error: line 4 says 4 departments, but only 1 department name follows; write 1"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},

      {"departments owed, and a college after them",
       {"S\n2\nA\n3\nd1\n"},
       {"4: error: 3 departments called for here, but the file ends after 1; the listing would"
        " write 6 lines with empty names: the other 2 and 4 more that the numbers read call for."
        " Add them or lower the count"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"count on the last line, names owed",
       {"S\n1"},
       {"2: error: 1 college called for here, but the file ends after 0; the listing would list"
        " the other 1 with empty names. Add them or lower the count"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"empty file",
       {""},
       {"1: error: the file ends before the school name; the listing would show an empty school."
        " Write the school's name on the first line"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"file ends at blank lines where a count is due",
       {"S\n\n\n"},
       {"3: error: the file ends where the number of colleges is due; the listing would list no"
        " college"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"byte that is not Big5",
       {"S\n1\nC\x80\n0\n"},
       {"3: error: byte \\x80 at column 2 is not Big5 (code page 950) text"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"lone lead byte",
       {"S\n1\n" + k48 + "\xA4\n0\n"},
       {"3: error: byte \\xA4 at column 49 is not Big5 (code page 950) text: a first byte without"
        " its second"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"byte that is not Big5 after a count, counted from the line's start",
       {"S\n  0 \x80\n"},
       {"2: error: byte \\x80 at column 5 is not Big5 (code page 950) text",
        "2: warning: the text after the number of colleges is ignored: \" \\x80\""},
       "1 error, 1 warning" + kNotMeant,
       kExitErrorsFound},
      {"pairs that code page 950 leaves unmapped; user-defined ones are characters",
       {"S\xA3\xC0\n1\nC\xA3\xFE\xFA\x40\n1\nD \xA3\xE2\x81\x40\n"},
       {"1: warning: bytes \\xA3\\xC0 at column 2 are not a character of Big5 (code page 950); on"
        " a terminal the listing shows them as a replacement character",
        "3: warning: bytes \\xA3\\xFE at column 2 are not a character of Big5 (code page 950); on"
        " a terminal the listing shows them as a replacement character",
        "5: warning: bytes \\xA3\\xE2 at column 3 are not a character of Big5 (code page 950); on"
        " a terminal the listing shows them as a replacement character"},
       "0 errors, 3 warnings",
       kExitOk},
      // Read as it is saved: no error for the encoding, and the summary says it.
      {"UTF-8 byte order mark",
       {"\xEF\xBB\xBFS\n0\n"},
       {},
       "no problems found: 1 school, 0 colleges, 0 departments; read as UTF-8 with a byte order"
       " mark (BOM)",
       kExitOk},
      {"UTF-8 text",
       {"S\n1\n\xE5\x9C\x8B\xE7\xAB\x8B\n0\n\xE5\x9C\x8B\n"},
       {"4: warning: 1 name follows the last department, from line 5 on, and is not listed; if it"
        " is a department, write 1 here"},
       "0 errors, 1 warning; read as UTF-8",
       kExitOk},
      {"UTF-16 text",
       {std::string("\xFF\xFES\0\n\0"
                    "0\0\n\0",
                    10)},
       {},
       "no problems found: 1 school, 0 colleges, 0 departments; read as UTF-16 LE",
       kExitOk},
      // Read as Big5 when told: each cause once, at its first line.
      {"UTF-8 byte order mark read as Big5",
       {"\xEF\xBB\xBFS\n0\n", MemorySource::kNever, false, InputEncoding::kBig5},
       {"1: error: the file starts with a UTF-8 byte order mark: it is UTF-8, not Big5 (code page"
        " 950). Read it with --input-encoding=utf-8, or save it as Big5"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"UTF-8 text read as Big5",
       {"S\n1\n\xE5\x9C\x8B\xE7\xAB\x8B\n0\n\xE5\x9C\x8B\n", MemorySource::kNever, false,
        InputEncoding::kBig5},
       {"3: error: the line is UTF-8 text, not Big5 (code page 950), and the file likely all is."
        " Read it with --input-encoding=utf-8, or save it as Big5",
        "4: warning: 1 name follows the last department, from line 5 on, and is not listed; if it"
        " is a department, write 1 here"},
       "1 error, 1 warning" + kNotMeant,
       kExitErrorsFound},
      // A character that Big5 lacks, once, quoted by its code where the
      // output is Big5; a "?" that the file holds is a warning of its own.
      {"a simplified character in a UTF-8 file",
       {"S\n1\n\xE8\xB5\x84\xE8\xA8\x8A\xE7\xB3\xBB\n0\n"},
       {"3: error: the character U+8D44 at column 1 is not in Big5 (code page 950); it may be a"
        " simplified character, which Big5 does not have; the listing shows \"?\" in its place"},
       "1 error, 0 warnings" + kNotMeant + "; read as UTF-8",
       kExitErrorsFound},
      {"an emoji is no simplified character",
       {"S\xF0\x9F\x98\x80\n0\n"},
       {"1: error: the character U+1F600 at column 2 is not in Big5 (code page 950); the listing"
        " shows \"?\" in its place"},
       "1 error, 0 warnings" + kNotMeant + "; read as UTF-8",
       kExitErrorsFound},
      {"question marks an editor left in a Big5 file",
       {"S\n1\n??\xBA\xDE\xB2\x7A?\xA8\x74\n0\n"},
       {"3: warning: a college name holds \"?\" at column 1, where an editor may have put it for a"
        " character it could not save. Write the character there"},
       "0 errors, 1 warning",
       kExitOk},
      {"a question mark beside a character lost in reading",
       {"S\n1\n\xE8\xB5\x84?\xE7\xB3\xBB\n0\n"},
       {"3: warning: a college name holds \"?\" at column 2, where an editor may have put it for a"
        " character it could not save. Write the character there",
        "3: error: the character U+8D44 at column 1 is not in Big5 (code page 950); it may be a"
        " simplified character, which Big5 does not have; the listing shows \"?\" in its place"},
       "1 error, 1 warning" + kNotMeant + "; read as UTF-8",
       kExitErrorsFound},
      {"lines pasted as UTF-8 into a Big5 file",
       {"S\n2\n\xE5\x9C\x8B\n0\n\xA4\xA4\n1\n\xE7\xAB\x8B\n"},
       {"3: error: the line is UTF-8 text, not Big5 (code page 950), and the file likely all is."
        " Read it with --input-encoding=utf-8, or save it as Big5",
        "7: error: the line is UTF-8 text, not Big5 (code page 950)"},
       "2 errors, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"0x1A with data after it",
       {"S\n0\n\x1Amore\n"},
       {"3: error: a byte 0x1A ends the data here, and what follows it is never read. Remove the"
        " byte"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"text after a count",
       {"S\n0 colleges\n"},
       {"2: warning: the text after the number of colleges is ignored: \" colleges\""},
       "0 errors, 1 warning",
       kExitOk},
      {"negative count",
       {"S\n-3\n"},
       {"2: warning: a negative number of colleges (-3) lists none"},
       "0 errors, 1 warning",
       kExitOk},
      {"lines after the last",
       {"S\n0\n\nextra\n\nmore\n"},
       {"4: warning: 3 lines from here on are ignored: the numbers call for no more. Remove them or"
        " raise a number"},
       "0 errors, 1 warning",
       kExitOk},
      {"one line after the last",
       {"S\n0\nextra\n"},
       {"3: warning: 1 line from here on is ignored: the numbers call for no more. Remove it or"
        " raise a number"},
       "0 errors, 1 warning",
       kExitOk},
      {"a long line of spaces with text at its end, after the last",
       {"S\n0\n" + std::string(300, ' ') + "x\n"},
       {"3: warning: 1 line from here on is ignored: the numbers call for no more. Remove it or"
        " raise a number"},
       "0 errors, 1 warning",
       kExitOk},
      {"long Big5 name, looked at in whole characters",
       {"S\n1\n" + big5_pairs(200) + "\n0\n"},
       {"3: error: a college name of 400 bytes is over the limit of 49 bytes (24 Chinese "
        "characters); the listing would cut it"
        " to 49 bytes and list every later name empty. Shorten it"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"long Big5 name after a byte, looked at in whole characters",
       {"S\n1\na" + big5_pairs(200) + "\n0\n"},
       {"3: error: a college name of 401 bytes is over the limit of 49 bytes (24 Chinese "
        "characters); the listing would cut it"
        " to 49 bytes and list every later name empty. Shorten it"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"count far beyond the file",
       {"S\n2000000000\nC\n0\n"},
       {"2: error: line 2 says 2000000000 colleges, but only 1 college follows; write 1"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"count far beyond the file, where no change explains the file",
       {"S\n2\nC\n2000000000\n"},
       {"4: error: 2000000000 departments called for here, but the file ends after 0; the"
        " listing would write 4000000001 lines with empty names: the other 2000000000 and"
        " 2000000001 more that the numbers read call for. Add them or lower the count",
        "4: warning: the number 2000000000 calls for more department lines than the whole file"
        " holds (4); the listing would write them all"},
       "1 error, 1 warning" + kNotMeant,
       kExitErrorsFound},
      {"findings in line order, though some are found only at the end",
       {"S\n2000000000\nC\n-1\n"},
       {"2: error: line 2 says 2000000000 colleges, but only 1 college follows; write 1",
        "4: warning: a negative number of departments (-1) lists none"},
       "1 error, 1 warning" + kNotMeant,
       kExitErrorsFound},
      {"blank line between colleges",
       {"S\n2\nC1\n0\n\nC2\n0\n"},
       {"5: error: this line is blank where a college name is due, and every later line would"
        " move one place; remove this blank line"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"blank first line",
       {"\nS\n1\nC1\n0\n"},
       {"1: error: this line is blank, but the file starts with the school name; remove this"
        " blank line"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"an empty college name that its counts call for",
       {"S\n2\nC1\n0\n\n0\n"},
       {"5: warning: a college name is empty; a blank line may stand before a count, but before a"
        " name it moves every later line one place"},
       "0 errors, 1 warning",
       kExitOk},
      {"a department added, its count left as it was",
       {"S\n2\nC1\n3\nD1\nD2\nD3\nD4\nC2\n1\nD5\n"},
       {"4: error: line 4 says 3 departments, but 4 department names follow; write 4"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"two counts off, each told at its line",
       {"S\n3\nC1\n1\nD1\nD2\nC2\n1\nD3\nD4\nC3\n0\n"},
       {"4: error: line 4 says 1 department, but 2 department names follow; write 2",
        "8: error: line 8 says 1 department, but 2 department names follow; write 2"},
       "2 errors, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"two counts off, the second in the last college: what follows it may be a note",
       {"S\n2\nC1\n1\nD1\nD2\nC2\n1\nD3\nD4\n"},
       {"4: error: line 4 says 1 department, but 2 department names follow; write 2",
        "8: warning: 1 name follows the last department, from line 10 on, and is not listed; if"
        " it is a department, write 2 here"},
       "1 error, 1 warning" + kNotMeant,
       kExitErrorsFound},
      {"a count that is no number, after a count off: each at its line",
       {"S\n3\nC1\n1\nD1\nD2\nC2\n1\nD3\nC3\nx\nD4\n"},
       {"4: error: line 4 says 1 department, but 2 department names follow; write 2",
        "11: error: the number of departments is due, but the line holds \"x\"; the listing"
        " would repeat the last number of departments read, with empty names, for this college"
        " and every later one. Write it in digits 0-9"},
       "2 errors, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"a count off and a college gone: a Chinese name where a count is due stays a name",
       {"S\n4\nC1\n0\n\xA4\xA4\n\xA4\xE5\nC2\n0\nC3\n0\n"},
       {"2: error: line 2 says 4 colleges, but only 3 colleges follow; write 3",
        "4: error: line 4 says 0 departments, but 2 department names follow; write 2"},
       "2 errors, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"a department named as a number, in a file as meant",
       {"S\n2\nC1\n2\n2024\nD2\nC2\n0\n"},
       {},
       "no problems found: 1 school, 2 colleges, 2 departments",
       kExitOk},
      {"a whole college after the last one counted",
       {"S\n1\nC1\n0\nC2\n1\nD1\n"},
       {"2: error: line 2 says 1 college, but 2 colleges follow; write 2"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"a count too large, and an empty department name the walk read as a college's",
       {"S\n2\nC1\n3\nD1\nC2\n2\n\nD2\n"},
       {"4: error: line 4 says 3 departments, but only 1 department name follows; write 1",
        "8: warning: a department name is empty; a blank line may stand before a count, but"
        " before a name it moves every later line one place"},
       "1 error, 1 warning" + kNotMeant,
       kExitErrorsFound},
      {"a count off, and the file unread past a read error: what was not read may mend it",
       {"S\n2\nC1\n1\nD1\nD2\nC2\n0\nmore\n", 20},
       {"7: error: the number of departments is due, but the line holds \"C2\"; the listing would"
        " repeat the last number of departments read, with empty names, for this college and"
        " every later one. Write it in digits 0-9",
        "9: warning: the file could not be read here; what follows was not checked. Check the disk"
        " or the network drive, then try again"},
       "1 error, 1 warning" + kNotMeant,
       kExitErrorsFound},
      {"NUL inside a name",
       {std::string("S\n1\nC\0D\n0\n", 10)},
       {"3: error: a NUL byte at column 2 cuts a college name short; the listing shows only what"
        " stands before it. Remove the byte"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"control bytes are spelled out",
       {"S\n0 \x1b[31m\t\n"},
       {"2: warning: the text after the number of colleges is ignored: \" \\x1B[31m\\x09\""},
       "0 errors, 1 warning",
       kExitOk},
      {"a C1 byte in a quote is spelled out",
       {"S\n0 \x85\n"},
       {"2: error: byte \\x85 at column 3 is not Big5 (code page 950) text: a first byte without"
        " its second",
        "2: warning: the text after the number of colleges is ignored: \" \\x85\""},
       "1 error, 1 warning" + kNotMeant,
       kExitErrorsFound},
      {"read error before the school name",
       {"S\n0\n", 0},
       {"1: error: the file could not be read here; the listing would show an empty school. Check"
        " the disk or the network drive, then try again"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"read error where a count is due",
       {"S\n0\n", 2},
       {"2: error: the file could not be read here; the listing would list no college"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"read error where names are due",
       {"S\n3\nC1\n0\nC2\n0\n", 9},
       {"5: error: the file could not be read here, after 1 of the 3 colleges called for at line"
        " 2; the listing would list the other 2 with empty names"},
       "1 error, 0 warnings" + kNotMeant,
       kExitErrorsFound},
      {"read error after every line called for",
       {"S\n0\nextra\n", 6},
       {"3: warning: 1 line from here on is ignored: the numbers call for no more. Remove it or"
        " raise a number",
        "3: warning: the file could not be read here; what follows was not checked. Check the disk"
        " or the network drive, then try again"},
       "0 errors, 2 warnings",
       kExitOk},
      {"a device is refused unread",
       {"S\n0\n", MemorySource::kNever, true},
       {},
       "error: cannot open it: a folder, a device or a pipe, not a file; name the organisation "
       "file itself",
       kExitCannotOpen},
  };
  // Each file is checked twice, on a new platform each time, once for either language.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Report report = check(c.file);
    // Whole vectors are compared, so a finding too many, one too few or two in the wrong order
    // fail as well as a wrong word.
    EXPECT_EQ(report.findings, c.findings);
    EXPECT_EQ(report.summary, c.summary);
    EXPECT_EQ(report.status, c.status);
    // In Chinese: the same lines, kinds and status, and the words translated.
    const Report chinese = check(c.file, Language::kChinese);
    // The Chinese words are not compared here, only the line numbers and the kinds.
    // ANumberBeforeANounTakesItsForm looks at some of the Chinese texts themselves.
    EXPECT_EQ(where(chinese.findings), where(c.findings));
    EXPECT_EQ(chinese.status, c.status);
    // A summary that stayed in English would show a message without its translation. This also
    // covers the row of the device, where the refusal is the only line written.
    EXPECT_NE(chinese.summary, c.summary);
  }
}

TEST(CheckTest, ACharacterBig5LacksIsQuotedAsItselfWhereTheOutputCarriesIt) {
  // 资料 in UTF-8: 资 is simplified, 料 is in Big5.
  const std::string file = "\xE8\xB5\x84\xE6\x96\x99\n0\n";
  // The first character takes three bytes in UTF-8 and stands at column 1; the second is in Big5
  // and must bring no finding. `unicode` says whether the sink takes text beyond Big5: if so the
  // character itself is quoted, if not its code stands alone.
  const struct {
    Language language;
    bool unicode;
    std::string finding;
  } cases[] = {
      {Language::kEnglish, true,
       "1: error: the character \"\xE8\xB5\x84\" (U+8D44) at column 1 is not in Big5 (code page"
       " 950); it may be a simplified character, which Big5 does not have; the listing shows \"?\""
       " in its place"},
      {Language::kEnglish, false,
       "1: error: the character U+8D44 at column 1 is not in Big5 (code page 950); it may be a"
       " simplified character, which Big5 does not have; the listing shows \"?\" in its place"},
      {Language::kChinese, true,
       "1: \xBF\xF9\xBB\x7E\xA1\x47\xB2\xC4 1 "
       "\xC4\xE6\xAA\xBA\xA6\x72\xA1\x75\xE8\xB5\x84\xA1\x76"},
      {Language::kChinese, false,
       "1: \xBF\xF9\xBB\x7E\xA1\x47\xB2\xC4 1 \xC4\xE6\xAA\xBA\xA6\x72 U+8D44 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.finding);
    ServingPlatform platform(Served{file});
    platform.language = c.language;
    // Must be set before run_check(), which writes as the sink is at that time.
    platform.out.unicode = c.unicode;
    run_check(platform, "zirk1.txt");
    const Report report = parse(platform.out.all(), 0);
    // An ASSERT rather than an EXPECT, because findings[0] below would read past the end of an
    // empty vector.
    ASSERT_EQ(report.findings.size(), 1u);
    // Only as much of the finding is compared as the row gives: the English rows give the whole
    // sentence, the Chinese ones its beginning.
    EXPECT_EQ(report.findings[0].substr(0, c.finding.size()), c.finding);
  }
}

// A right-to-left override, which would show the rest of the report line
// reversed, is named by its code only, even where the output carries it.
TEST(CheckTest, ABidirectionalControlIsNamedNeverQuoted) {
  ServingPlatform platform(
      Served{"S\xE2\x80\xAE"
             "txt\n0\n"});
  // Set so that the output could carry the character. Without this, the code alone would be
  // written anyway and the test would prove nothing about controls.
  platform.out.unicode = true;
  run_check(platform, "zirk1.txt");
  const Report report = parse(platform.out.all(), 0);
  ASSERT_EQ(report.findings.size(), 1u);
  // The bytes E2 80 AE are U+202E, and after the one byte of "S" they stand at column 2. The
  // comparison is of the whole finding, so the character cannot have slipped in anywhere.
  EXPECT_EQ(report.findings[0],
            "1: error: the character U+202E at column 2 is not in Big5 (code page 950); the"
            " listing shows \"?\" in its place");
}

TEST(CheckTest, AQuestionMarkIsTheFilesOnlyWhereThatIsKnown) {
  // A "?" of the file before 60 characters that Big5 lacks is warned of;
  // one after them, where it may stand for one of those not kept, is not.
  std::string departments;
  // Two lacking characters on each of 30 lines make the 60, more than the check keeps places for.
  for (int i = 0; i < 30; ++i) departments += "\xE8\xB5\x84\xE8\xB5\x84\n";
  // The number 31 counts the 30 names and "D?" after them, so the structure of the file is right
  // and no finding about counts mixes in.
  const Report report = check({"S?\n1\nC\n31\n" + departments + "D?\n"});
  ASSERT_FALSE(report.findings.empty());
  EXPECT_EQ(report.findings[0],
            "1: warning: the school name holds \"?\" at column 2, where an editor may have put it"
            " for a character it could not save. Write the character there");
  // 60 errors and 1 warning are 61 findings, of which 50 are shown and 11 are not. The single
  // warning is that of the school name; a second one would mean that the "?" of the last
  // department had been taken for the file's own.
  EXPECT_EQ(report.summary, "60 errors, 1 warning" + kNotMeant +
                                "; 11 more not shown: mend these and check again; read as UTF-8");
}

TEST(CheckTest, ADeviceIsNotRead) {
  ServingPlatform platform({"S\n0\n", MemorySource::kNever, true});
  EXPECT_EQ(run_check(platform, "zirk1.txt"), kExitCannotOpen);
  // The status alone would not tell whether the refusal came before or after a read; the counter
  // does.
  EXPECT_EQ(platform.reads, 0u);
}

TEST(CheckTest, ANumberBeforeANounTakesItsForm) {
  // Each message with a number before its noun, for 1 and for 2, and the
  // one Chinese form.
  const struct {
    // The expected texts are the beginnings of the first finding, cut where the number and its
    // noun have been said. Both languages are given in UTF-8. In "2 empty lines", one department
    // of A is owed, then a college and its 2 departments: 1 + 3 = 4 lines.
    const char* what;
    Served file;
    std::string english;
    std::string chinese;
  } cases[] = {
      {"1 college owed",
       {"S\n1"},
       "2: error: 1 college called for here, but the file ends after 0; ",
       "2: 錯誤：這裡要求 1 個學院，但檔案在第 0 個之後就結束了；"},
      {"2 colleges owed",
       {"S\n2"},
       "2: error: 2 colleges called for here, but the file ends after 0; ",
       "2: 錯誤：這裡要求 2 個學院，但檔案在第 0 個之後就結束了；"},
      {"1 department owed",
       {"S\n2\nC1\n1"},
       "4: error: 1 department called for here, but the file ends after 0; ",
       "4: 錯誤：這裡要求 1 個學系，但檔案在第 0 個之後就結束了；"},
      {"2 departments owed",
       {"S\n2\nC1\n2\nD1\n"},
       "4: error: 2 departments called for here, but the file ends after 1; ",
       "4: 錯誤：這裡要求 2 個學系，但檔案在第 1 個之後就結束了；"},
      {"2 empty lines",
       {"S\n2\nA\n2\nd1\n"},
       "4: error: 2 departments called for here, but the file ends after 1; the listing would"
       " write 4 lines with empty names: ",
       "4: 錯誤：這裡要求 2 個學系，但檔案在第 1 個之後就結束了；清單會寫出 4 行空白名稱："},
      {"1 college unread",
       {"S\n1\n", 4},
       "3: error: the file could not be read here, after 0 of the 1 college called for at line"
       " 2; ",
       "3: 錯誤：檔案在這裡無法讀取，第 2 行要求的 1 個學院只讀到 0 個；"},
      {"2 colleges unread",
       {"S\n2\nC1\n0\n", 9},
       "5: error: the file could not be read here, after 1 of the 2 colleges called for at line"
       " 2; ",
       "5: 錯誤：檔案在這裡無法讀取，第 2 行要求的 2 個學院只讀到 1 個；"},
      {"1 department unread",
       {"S\n1\nC\n1\n", 8},
       "5: error: the file could not be read here, after 0 of the 1 department called for at"
       " line 4; ",
       "5: 錯誤：檔案在這裡無法讀取，第 4 行要求的 1 個學系只讀到 0 個；"},
      {"2 departments unread",
       {"S\n1\nC\n2\nD1\n", 11},
       "6: error: the file could not be read here, after 1 of the 2 departments called for at"
       " line 4; ",
       "6: 錯誤：檔案在這裡無法讀取，第 4 行要求的 2 個學系只讀到 1 個；"},
      {"says 1 college, 2 follow",
       {"S\n1\nC1\n0\nC2\n0\n"},
       "2: error: line 2 says 1 college, but 2 colleges follow; write 2",
       "2: 錯誤：第 2 行寫 1 個學院，但後面有 2 個學院；請改成 2"},
      {"says 0 colleges, 1 follows",
       {"S\n0\nC1\n0\n"},
       "2: error: line 2 says 0 colleges, but 1 college follows; write 1",
       "2: 錯誤：第 2 行寫 0 個學院，但後面有 1 個學院；請改成 1"},
      {"says 2 colleges, 3 follow",
       {"S\n2\nC1\n0\nC2\n0\nC3\n0\n"},
       "2: error: line 2 says 2 colleges, but 3 colleges follow; write 3",
       "2: 錯誤：第 2 行寫 2 個學院，但後面有 3 個學院；請改成 3"},
      {"1 name after the last department",
       {"S\n1\nC1\n1\nD1\nD2\n"},
       "4: warning: 1 name follows the last department, from line 6 on, and is not listed; if it"
       " is a department, write 2 here",
       "4: 警告：最後一個學系之後還有 1 行（第 6 行起）沒有列出；"},
      {"2 names after the last department",
       {"S\n1\nC1\n1\nD1\nD2\nD3\n"},
       "4: warning: 2 names follow the last department, from line 6 on, and are not listed; if"
       " they are departments, write 3 here",
       "4: 警告：最後一個學系之後還有 2 行（第 6 行起）沒有列出；"},
      {"says 1 department, 2 follow",
       {"S\n2\nC1\n1\nD1\nD2\nC2\n0\n"},
       "4: error: line 4 says 1 department, but 2 department names follow; write 2",
       "4: 錯誤：第 4 行寫 1 個學系，但後面有 2 個學系名稱；請改成 2"},
      {"says 2 departments, 1 follows",
       {"S\n2\nC1\n2\nD1\nC2\n0\n"},
       "4: error: line 4 says 2 departments, but only 1 department name follows; write 1",
       "4: 錯誤：第 4 行寫 2 個學系，但後面只有 1 個學系名稱；請改成 1"},
      {"says 3 departments, 2 follow",
       {"S\n2\nC1\n3\nD1\nD2\nC2\n0\n"},
       "4: error: line 4 says 3 departments, but only 2 department names follow; write 2",
       "4: 錯誤：第 4 行寫 3 個學系，但後面只有 2 個學系名稱；請改成 2"},
      {"says 3 colleges, 1 follows",
       {"S\n3\nC1\n0\n"},
       "2: error: line 2 says 3 colleges, but only 1 college follows; write 1",
       "2: 錯誤：第 2 行寫 3 個學院，但檔案裡只有 1 個；請改成 1"},
      {"says 3 colleges, 2 follow",
       {"S\n3\nC1\n0\nC2\n0\n"},
       "2: error: line 2 says 3 colleges, but only 2 colleges follow; write 2",
       "2: 錯誤：第 2 行寫 3 個學院，但檔案裡只有 2 個；請改成 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Language language : {Language::kEnglish, Language::kChinese}) {
      // The Chinese text is turned into Big5, as the report is; the English one is ASCII and can
      // be compared as it stands.
      const std::string expected = language == Language::kEnglish ? c.english : big5(c.chinese);
      const Report report = check(c.file, language);
      ASSERT_FALSE(report.findings.empty());
      EXPECT_EQ(report.findings[0].substr(0, expected.size()), expected);
    }
  }
}

TEST(CheckTest, SummaryCountsWhatTheListingShows) {
  // Two colleges, the first with 2 departments and the second with none: the numbers add up over
  // the colleges.
  EXPECT_EQ(check({"S\n2\nC1\n2\nD1\nD2\nC2\n0\n"}).summary,
            "no problems found: 1 school, 2 colleges, 2 departments");
  // A negative number lists no college and is a warning; the line after it is then left over,
  // which is the second. Neither is an error, so the summary ends there.
  EXPECT_EQ(check({"S\n-1\nx\n"}).summary, "0 errors, 2 warnings");
}

TEST(CheckTest, ShowsTheFirst50FindingsInLineOrderAndCountsTheRest) {
  // 60 empty department names, lines 5 to 64.
  const Report report = check({"S\n1\nC\n60\n" + std::string(60, '\n')});
  ASSERT_EQ(report.findings.size(), 50u);
  for (std::size_t i = 0; i < 50; ++i) {
    EXPECT_EQ(report.findings[i].substr(0, report.findings[i].find(':')), std::to_string(5 + i));
  }
  // All 60 are counted although 50 are written: 60 - 50 = 10.
  EXPECT_EQ(report.summary, "0 errors, 60 warnings; 10 more not shown: mend these and check again");
  EXPECT_EQ(report.status, kExitOk);
  // An error found only at the end, before them by line, is among those shown:
  // the college count, one more than the colleges that follow.
  const Report owed = check({"S\n2\nC\n60\n" + std::string(60, '\n')});
  ASSERT_EQ(owed.findings.size(), 50u);
  EXPECT_EQ(owed.findings[0].substr(0, 9), "2: error:");
  EXPECT_EQ(owed.findings[49].substr(0, 3), "53:");
  // Pushed out does not mean forgotten: 1 error and 60 warnings are 61 findings, less the 50
  // shown.
  EXPECT_EQ(owed.summary,
            "1 error, 60 warnings" + kNotMeant + "; 11 more not shown: mend these and check again");
  EXPECT_EQ(owed.status, kExitErrorsFound);
  // So is a character found lacking as the file was read, told after the walk.
  ServingPlatform platform(Served("S\xE8\xB5\x84\n1\nC\n60\n" + std::string(60, '\n')));
  OrganisationSource utf8("zirk1.txt");
  // The encoding is given outright, so this part does not depend on how it would be found from the
  // bytes.
  utf8.input_encoding = InputEncoding::kUtf8;
  // The run first: the order in which arguments are worked out is not fixed.
  const int status = run_check(platform, utf8);
  const Report lacking = parse(platform.out.all(), status);
  ASSERT_EQ(lacking.findings.size(), 50u);
  EXPECT_EQ(lacking.findings[0].substr(0, 9), "1: error:");
  EXPECT_EQ(lacking.findings[49].substr(0, 3), "53:");
}

TEST(CheckTest, CountBeyondTheFileIsFoundAfterAnyNumberOfCounts) {
  // Colleges whose department counts each call for more lines than stand
  // before them, more of them than a check could keep in mind by number,
  // then one whose count calls for more than the file holds: that one is
  // still weighed against the file's size. The file ends in a read error,
  // so that no change to the count is told in its place: what could not be
  // read may hold the names it calls for.
  constexpr int kColleges = 17;
  // One more than kColleges, for the college with the huge count that is added after the loop.
  std::string file = "S\n" + std::to_string(kColleges + 1) + "\n";
  std::int64_t line = 3;
  for (int college = 1; college <= kColleges; ++college) {
    const std::int64_t departments = line + 2;  // its count stands at line + 1
    file += "C\n" + std::to_string(departments) + "\n";
    for (std::int64_t d = 0; d < departments; ++d) file += "D\n";
    line += 2 + departments;
  }
  file += "C\n2000000000\n";
  // The last line of the file is the huge count itself, one below the college's name. The warning
  // is expected both at this line and with this number as the size of the file.
  const std::int64_t lines = line + 1;
  // The read fails right after the last byte, so all lines have been read and counted, yet the end
  // of the file has not been seen.
  const Report report = check({file, file.size()});
  const std::string beyond =
      std::to_string(lines) +
      ": warning: the number 2000000000 calls for more department lines than the whole file holds"
      " (" +
      std::to_string(lines) + "); the listing would write them all";
  // Looked for anywhere among the findings, as the read error brings one of its own; the summary
  // below then holds that these two are the only ones.
  EXPECT_NE(std::find(report.findings.begin(), report.findings.end(), beyond),
            report.findings.end())
      << ::testing::PrintToString(report.findings);
  EXPECT_EQ(report.summary, "1 error, 1 warning" + kNotMeant);
}

TEST(CheckTest, NoMessageIsCutWhateverTheFileName) {
  // Each message reads the same as with a short name, every line ended.
  const std::string long_name = std::string(300, 'n') + ".txt";
  const std::string short_name = "zirk1.txt";
  // Gives the raw output, not a parsed report, since line ends and names are what is compared
  // here.
  auto output = [](const std::string& name, const Served& file) {
    ServingPlatform platform(file);
    run_check(platform, name.c_str());
    return platform.out.all();
  };
  auto renamed = [&](std::string text) {
    // After each replacement the search goes on behind the name put in, so that text is not looked
    // at again.
    for (std::size_t at = 0; (at = text.find(short_name, at)) != std::string::npos;) {
      text.replace(at, short_name.size(), long_name);
      at += long_name.size();
    }
    return text;
  };
  // Between them these reach a name too long, text and control bytes after a count, lines left
  // over, the summary, and a refusal to open.
  const Served files[] = {
      {"S\n1\n" + std::string(70, 'n') + "\n0\nextra\n"},
      {"S\n3 \x1b\x85" + std::string(60, 'c') + "\n"},
      {"S\n0\n", MemorySource::kNever, true},
  };
  for (const Served& file : files) {
    SCOPED_TRACE(file.bytes);
    // The output for the short name, with the long one written in its place, must equal the output
    // for the long name byte for byte. A buffer that was too small anywhere would show as a
    // difference.
    const std::string expected = renamed(output(short_name, file));
    EXPECT_EQ(output(long_name, file), expected);
    std::size_t lines = 0;
    // The name is searched with its colon, as it stands at the front of a report line. Together
    // with the count of line feeds below, this shows that no line has lost its name or its end.
    for (std::size_t at = 0; (at = expected.find(long_name + ":", at)) != std::string::npos; ++at) {
      ++lines;
    }
    EXPECT_GE(lines, 1u);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'),
              static_cast<std::ptrdiff_t>(lines));
  }
  // No file and a failure to open: this message holds the name twice, at its front and inside the
  // command, so both places are tried with the long name.
  FakePlatform cannot_open(std::nullopt, "", static_cast<std::size_t>(-1), OpenFailure::kReadOnly);
  run_check(cannot_open, long_name.c_str());
  EXPECT_EQ(cannot_open.out().all(), long_name +
                                         ": error: cannot open it: the file is read-only; it must"
                                         " be writable, though it is never changed. Make it"
                                         " writable with: chmod u+w " +
                                         long_name + "\r\n");
}

TEST(CheckTest, CountsPastTwoToThe31DoNotWrap) {
  // As many findings as 2^31 lines of the file would bring: walking that
  // many takes too long for a unit test, so the counts are set as the check
  // would leave them, then summed up and judged.
  const CheckSummary found{(std::int64_t{1} << 31) + 1, std::int64_t{1} << 32};
  RecordingSink sink;
  TextOutput out(sink);
  // The fields are given by position: what was found, how many are not shown, then colleges and
  // departments, which this summary does not mention because there are errors.
  write_summary(out, Messages(Language::kEnglish), "f",
                {found, found.errors + found.warnings - 50, 0, 0});
  // 2^31 + 1 is 2147483649 and 2^32 is 4294967296; together they are 6442450945, less 50 shown
  // gives 6442450895. A signed 32-bit number can hold none of the three.
  EXPECT_EQ(sink.all(), "f: 2147483649 errors, 4294967296 warnings" + kNotMeant +
                            "; 6442450895 more not shown: mend these and check again\r\n");
  EXPECT_EQ(check_exit_status(found, false), kExitErrorsFound);
  // 2^32 cut down to 32 bits is 0, so a count narrowed on its way to the exit status would look
  // like a file without errors.
  EXPECT_EQ(check_exit_status({std::int64_t{1} << 32, 0}, false), kExitErrorsFound);
  // Output that failed outranks any number of errors, as FailedOutputWinsOverErrorsFound shows for
  // a whole run.
  EXPECT_EQ(check_exit_status({std::int64_t{1} << 32, 0}, true), kExitWriteFailed);
  // The same number as warnings changes nothing: warnings leave the status at kExitOk.
  EXPECT_EQ(check_exit_status({0, std::int64_t{1} << 32}, false), kExitOk);
}

// Serves "S\n1\n", a name line of `name_bytes` bytes, then "\n0\n", without
// holding it in memory.
class LongLineFile final : public ByteSource {
 public:
  // The 4 is the length of "S\n1\n", so name_end_ is the offset in the file of the first byte
  // after the name.
  explicit LongLineFile(std::int64_t name_bytes) : name_end_(4 + name_bytes) {}
  std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) override {
    static const std::string kHead = "S\n1\n";
    static const std::string kTail = "\n0\n";
    std::size_t n = 0;
    // Fills the buffer as far as it goes, over the borders of the three parts if need be. Once
    // position_ has reached the end of the tail, the loop does not run and the read returns 0.
    while (n < capacity && position_ < name_end_ + static_cast<std::int64_t>(kTail.size())) {
      if (position_ < 4) {
        buffer[n++] = kHead[position_++];
      } else if (position_ < name_end_) {
        // As many bytes as both the buffer and the name have left. The type is spelled out because
        // the two arguments are of different types, which std::min would not accept by itself.
        const std::int64_t run = std::min<std::int64_t>(capacity - n, name_end_ - position_);
        // A whole run is set at once; going byte by byte through the 2 GiB would slow the test.
        std::memset(buffer + n, 'x', run);
        n += run;
        position_ += run;
      } else {
        // The index is taken from the end of the name, so it runs from 0 to 2 over the three bytes
        // of the tail.
        buffer[n++] = kTail[position_++ - name_end_];
      }
    }
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  std::int64_t name_end_;
  std::int64_t position_ = 0;
};

TEST(CheckTest, ALineOfOver2GiBKeepsItsLength) {
  // 2^31 + 7 = 2147483655, past what a signed 32-bit number holds, so a length kept in one would
  // come out negative in the message.
  const std::int64_t length = (std::int64_t{1} << 31) + 7;
  LongLineFile file(length);
  OrganisationReader reader(&file);
  RecordingSink sink;
  TextOutput out(sink);
  CheckResult result;
  // Called without a platform, as the source is no file that could be opened. The report is then
  // written from the result by hand, with the name that parse() expects.
  check_organisation(reader, nullptr, result);
  write_check_report(out, Messages(Language::kEnglish), "zirk1.txt", result);
  // The message gives no number of characters, as the line is far too long to have been seen
  // whole. The extra "0" line after the name must bring no second finding.
  EXPECT_EQ(parse(sink.all(), 0).findings,
            Lines{"3: error: a college name of 2147483655 bytes is over the limit of 49 bytes (24 "
                  "Chinese characters); the listing"
                  " would cut it to 49 bytes and list every later name empty. Shorten it"});
}

// What the check quotes from the file stands in the quotation marks of the
// user's language, its control characters and TABs spelled out.
TEST(CheckTest, QuotesInTheMarksOfTheUsersLanguage) {
  // What follows the count 0 is " x\ty", with the space that parts it from the number, so the
  // quote is expected to begin with that space.
  const Served file{"S\n0 x\ty\n"};
  const Report english = check(file);
  ASSERT_EQ(english.findings.size(), 1u);
  // In the C++ text "\\x09" is four characters, a backslash, x, 0 and 9: the TAB must arrive
  // spelled out and not as a TAB.
  EXPECT_NE(english.findings[0].find(": \" x\\x09y\""), std::string::npos) << english.findings[0];
  const Report chinese = check(file, Language::kChinese);
  ASSERT_EQ(chinese.findings.size(), 1u);
  EXPECT_NE(chinese.findings[0].find(big5("：「 x\\x09y」")), std::string::npos);
  // Finding the Chinese marks does not rule out ASCII ones elsewhere in the sentence; this does.
  EXPECT_EQ(chinese.findings[0].find('"'), std::string::npos);
}

// A read-only file is mended as the user's system mends it: a command for
// the shell, the file's name quoted for it, or the file's Properties.
TEST(CheckTest, CannotOpenAReadOnlyFileSaysHowToMendIt) {
  const std::string read_only =
      "error: cannot open it: the file is read-only; it must be writable, though it is never"
      " changed. ";
  const std::string read_only_chinese =
      "錯誤：無法開啟：檔案是唯讀的；程式雖然從不修改它，它仍必須可以寫入。";
  // The names are chosen for what a shell does with them: one needs nothing, one has a space and
  // must be quoted, and one starts with "-", which chmod would take for an option without the "--"
  // before it. Under kWindowsCmd no command is given, so the name is not repeated there.
  const struct {
    const char* name;
    ShellStyle shell;
    Language language;
    std::string expected;
  } cases[] = {
      {"zirk1.txt", ShellStyle::kPosixSh, Language::kEnglish,
       "zirk1.txt: " + read_only + "Make it writable with: chmod u+w zirk1.txt"},
      {"my school.txt", ShellStyle::kPosixSh, Language::kEnglish,
       "my school.txt: " + read_only + "Make it writable with: chmod u+w 'my school.txt'"},
      {"-x.txt", ShellStyle::kPosixSh, Language::kEnglish,
       "-x.txt: " + read_only + "Make it writable with: chmod u+w -- -x.txt"},
      {"zirk1.txt", ShellStyle::kPosixSh, Language::kChinese,
       "zirk1.txt: " + read_only_chinese + "請用這個指令讓它可以寫入：chmod u+w zirk1.txt"},
      {"my school.txt", ShellStyle::kWindowsCmd, Language::kEnglish,
       "my school.txt: " + read_only + "Clear \"Read-only\" in the file's Properties"},
      {"zirk1.txt", ShellStyle::kWindowsCmd, Language::kChinese,
       "zirk1.txt: " + read_only_chinese + "請在檔案的「內容」中取消勾選「唯讀」"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // Opening fails as read-only, so the message about that is all the run writes.
    FakePlatform platform(std::nullopt, "", static_cast<std::size_t>(-1), OpenFailure::kReadOnly);
    platform.shell = c.shell;
    platform.language = c.language;
    EXPECT_EQ(run_check(platform, c.name), kExitCannotOpen);
    // big5() leaves the ASCII rows as they are and converts the Chinese ones, so one comparison
    // does for both.
    EXPECT_EQ(platform.out().all(), big5(c.expected) + "\r\n");
  }
}

TEST(CheckTest, FailedOutputWinsOverErrorsFound) {
  // The "x" stands where the number of colleges is due, which by itself would end in
  // kExitErrorsFound. As the output fails too, the status must say that instead, since nobody has
  // seen the findings.
  FakePlatform platform("S\nx\n", "", 0);
  EXPECT_EQ(run_check(platform, "zirk1.txt"), kExitWriteFailed);
}

// The file as a person reads it, line by line: the school's name, then the
// count on the first line that is not blank, then for each college its name,
// its count and its departments' names. Returns false where it runs short.
bool names_as_written(const std::string& bytes, std::vector<std::string>& names) {
  // Where there is no 0x1A, find() gives npos and substr() takes the whole file.
  std::string text = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a line feed counts as a line. One that ends in a line feed does not
    // bring an empty line after it, because the loop stops when `start` reaches the size.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // A CR is dropped only where a line feed follows it. In a file that ends in "A\r" the name
    // keeps its CR, and the listing must show it too.
    if (!line.empty() && line.back() == '\r' && end < text.size()) line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  // The place in `lines` that count() and name() share and move on; the order in which they are
  // called is the order of the file.
  std::size_t next = 0;
  auto count = [&](long& value) {
    // Blank lines are passed over here but not in name(): before a count they mean nothing, while
    // in the place of a name a blank line is an empty name.
    while (next < lines.size() && lines[next].find_first_not_of(" \t\v\f\r") == std::string::npos) {
      ++next;
    }
    if (next == lines.size()) return false;
    // stol() stops at the first byte that is no digit, so "2 ccc" gives 2 and "+3" gives 3. It
    // throws on a line without a number, but the caller comes here only with files in which the
    // check found no error.
    value = std::stol(lines[next++]);
    return true;
  };
  auto name = [&](const char* label) {
    if (next == lines.size()) return false;
    names.push_back(label + lines[next++]);
    return true;
  };
  long colleges = 0;
  // The two calls run from left to right and the first failure ends them, so the count is read
  // after the name. Below it is the same for a college.
  if (!name("school ") || !count(colleges)) return false;
  // A negative number lets the loop not run at all, in line with the warning that it lists none.
  for (long c = 0; c < colleges; ++c) {
    long departments = 0;
    if (!name("college ") || !count(departments)) return false;
    for (long d = 0; d < departments; ++d) {
      if (!name("department ")) return false;
    }
  }
  return true;
}

// Runs the real listing and takes the names back out of it, in the form that names_as_written()
// gives, so that the two vectors can be compared directly.
std::vector<std::string> names_listed(const std::string& file) {
  // The labels in front of the names, in Big5 and in the order of kLevels below. They are indented
  // by none, two and four spaces, so a line can begin with one of them at most.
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
  // Goes by the single writes that the sink recorded, each taken as a line of its own. Those that
  // begin with none of the labels are passed over.
  for (const std::string& line : sink.writes) {
    for (int level = 0; level < 3; ++level) {
      if (line.compare(0, kLabels[level].size(), kLabels[level]) == 0) {
        // Drops the label in front and the two bytes of the line end behind. What is left is kept
        // as it is, blanks included.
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
  // The same seed gives the same file again, so the "seed N" of a failed run is enough to repeat
  // it with the same standard library.
  explicit FileMaker(unsigned seed) : random_(seed) {}

  // Writes a file whose counts fit its names, with slips inside the lines, and then damages some
  // files as a whole. The damage comes last, so it can fall anywhere, even between the two bytes
  // of a character.
  std::string make() {
    // Must be drawn first, as end() and count_line() use it for the whole file.
    line_end_ = chance(50) ? "\r\n" : "\n";
    std::string file = name() + end();
    const int colleges = count_value();
    file += count_line(colleges);
    // A negative number of colleges writes no college, just as the listing would read none.
    for (int c = 0; c < colleges; ++c) {
      file += name() + end();
      const int departments = count_value();
      file += count_line(departments);
      for (int d = 0; d < departments; ++d) file += name() + end();
    }
    if (chance(10)) file += name() + end();                             // a line too many
    // The position may be the size itself: erase() and insert() both allow that, so an empty file
    // needs no case of its own.
    if (chance(5)) file.erase(pick(0, static_cast<int>(file.size())));  // cut short
    if (chance(4)) file.insert(pick(0, static_cast<int>(file.size())), "\x1A");
    if (chance(5)) file.insert(pick(0, static_cast<int>(file.size())), line_end_);
    return file;
  }

 private:
  // pick() gives 0 to 99, so chance(5) is true for the five values from 0 to 4.
  bool chance(int percent) { return pick(0, 99) < percent; }
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  // A lone CR does not end a line, so two times in a hundred this line and the next one run
  // together.
  std::string end() { return chance(2) ? "\r" : line_end_; }

  int count_value() {
    // Five in a hundred are -1 to -3; the rest are even between 0 and 3, which keeps the files
    // small and makes zero common.
    if (chance(5)) return -pick(1, 3);
    return pick(0, 3);
  }

  std::string count_line(int value) {
    std::string line;
    if (chance(10)) line += line_end_;  // a blank line before it
    if (chance(10)) line += " ";
    if (chance(3)) line += "\xA2\xB1";  // a full-width digit
    // Not before a negative number: "+-2" would be no number at all.
    if (chance(5) && value >= 0) line += "+";
    line += std::to_string(value);
    // The space and up to 60 letters make 2 to 61 bytes after the number, on both sides of the
    // limit of 49.
    if (chance(15)) line += " " + std::string(pick(1, 60), 'c');
    return line + end();
  }

  std::string name() {
    // A line pasted from UTF-8 text.
    if (chance(3)) return "\xE5\x9C\x8B\xE7\xAB\x8B\xE5\xA4\xA7\xE5\xAD\xB8";  // 國立大學
    std::string name;
    // Most names are short, and 0 characters give an empty one. One in ten has 20 to 27
    // characters, which as pairs are 40 to 54 bytes, so some fall just under the limit of 49 and
    // some just over it.
    const int characters = chance(10) ? pick(20, 27) : pick(0, 10);
    for (int i = 0; i < characters; ++i) {
      // Of 40 values, four give printable ASCII, one gives bytes that are not Big5, one a pair
      // that is unmapped and one now and then a NUL. The other 33 give an ordinary pair.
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
        case 6:
          // Of Big5 shape, but not in code page 950: a warning, not an error.
          name += kUnmapped[pick(0, 3)];
          break;
        case 5:
          // Added as a single char: as a C string it would be taken for empty and add nothing.
          if (chance(20)) name += '\0';
          break;
        default:
          // Any trail from 0xA1 to 0xFE goes with any lead from 0xA4 to 0xC6, so both can be drawn
          // separately.
          name += static_cast<char>(pick(0xA4, 0xC6));
          name += static_cast<char>(pick(0xA1, 0xFE));
      }
    }
    return name;
  }

  // Four entries, as the pick(0, 3) in name() expects.
  static constexpr const char* kUnmapped[] = {"\xA3\xC0", "\xA3\xFE", "\xA3\xE0", "\xA3\xE2"};

  std::mt19937 random_;
  std::string line_end_;
};

// Builds a table from one school without mistakes: each row makes a single slip in a copy of its
// lines and says how the finding must begin. Exactly one finding may come of it, at the line where
// a person has to mend the file, however many lines further down are put off by it.
TEST(CheckTest, AHandEditedCountIsToldAtItsLineWithTheNumberTheNamesCallFor) {
  const HandEditedSchool made = HandEditedSchool::make();
  struct {
    Lines lines;
    std::vector<std::size_t> count_at;  // the index in `lines` of each college's count
    std::vector<int> departments;
  } school;
  school.lines = made.lines();
  for (std::size_t c = 0; c < made.colleges.size(); ++c) {
    // count_line() counts lines from 1, while count_at holds indexes from 0; at() below goes back
    // the other way for the messages.
    school.count_at.push_back(made.count_line(c) - 1);
    school.departments.push_back(made.colleges[c].count);
  }
  // The school must be without findings before it is changed, or the rows below would blame the
  // wrong cause.
  ASSERT_EQ(
      check({HandEditedSchool::file(school.lines)}).summary,
      "no problems found: 1 school, 20 colleges, " +
          std::to_string(std::accumulate(school.departments.begin(), school.departments.end(), 0)) +
          " departments");
  struct Case {
    std::string what;
    Lines lines;
    std::string first;  // the one finding, from its start
    bool warning = false;
  };
  std::vector<Case> cases;
  const auto at = [](std::size_t index) { return std::to_string(index + 1); };
  const auto departments = [](int n) {
    return std::to_string(n) + (n == 1 ? " department" : " departments");
  };
  const auto names_follow = [](int n) {
    return std::to_string(n) + (n == 1 ? " department name follows" : " department names follow");
  };
  for (std::size_t c = 0; c < school.count_at.size(); ++c) {
    const std::size_t line = school.count_at[c];
    const int real = school.departments[c];
    const bool last = c + 1 == school.count_at.size();
    for (const int off : {-2, -1, 1, 2}) {
      // A number below zero brings the warning for negative counts instead, which is not what
      // these rows are about.
      if (real + off < 0) continue;
      Case edit{"college " + std::to_string(c + 1) + "'s count off by " + std::to_string(off),
                school.lines, ""};
      edit.lines[line] = std::to_string(real + off);
      edit.first = at(line) + ": error: line " + at(line) + " says " + departments(real + off) +
                   (off > 0 ? ", but only " : ", but ") + names_follow(real) + "; write " +
                   std::to_string(real);
      if (last && off < 0) {
        // Names after the last department may be notes: a warning.
        edit.first =
            at(line) + ": warning: " + std::to_string(-off) +
            (off == -1 ? " name follows" : " names follow") + " the last department, from line " +
            std::to_string(line + 1 + static_cast<std::size_t>(real + off) + 1) + " on, and";
        edit.warning = true;
      }
      cases.push_back(edit);
    }
    // A sample, the colleges 1, 7, 13 and 19 and the last one, keeps the table to a size that runs
    // quickly.
    if (c % 6 == 0 || last) {
      // A department added at the end of the college, its count left as it was.
      Case added{"a department added to college " + std::to_string(c + 1), school.lines, ""};
      // Index `line` is the count and `line` + `real` the last department, so the new name goes in
      // right behind it and before the next college.
      added.lines.insert(added.lines.begin() + static_cast<std::ptrdiff_t>(line) + real + 1,
                         "\xA4\xA4"
                         "New department");
      added.first = at(line) + ": error: line " + at(line) + " says " + departments(real) +
                    ", but " + names_follow(real + 1) + "; write " + std::to_string(real + 1);
      if (last) {
        // The name put in is itself the first one past the count, so its own line is the one named
        // here.
        added.first = at(line) + ": warning: 1 name follows the last department, from line " +
                      at(line + static_cast<std::size_t>(real) + 1) +
                      " on, and is not listed; if it is a department, write " +
                      std::to_string(real + 1) + " here";
        added.warning = true;
      }
      cases.push_back(added);
      // Before the first department, about the middle and before the last one, since the place of
      // the blank line is what the check has to find.
      for (const int before : {1, (real + 1) / 2, real}) {
        Case blank{"a blank line before department " + std::to_string(before) + " of college " +
                       std::to_string(c + 1),
                   school.lines, ""};
        // The department numbered `before` stands at this index; the blank line takes its place
        // and moves it and all later lines down by one.
        const std::size_t blank_at = line + static_cast<std::size_t>(before);
        blank.lines.insert(blank.lines.begin() + static_cast<std::ptrdiff_t>(blank_at), "");
        blank.first = at(blank_at) +
                      ": error: this line is blank where a department name is due, and every"
                      " later line would move one place; remove this blank line";
        cases.push_back(blank);
      }
    }
  }
  for (const int colleges : {18, 19}) {
    Case fewer{"the college count " + std::to_string(colleges), school.lines, ""};
    // Index 1 is the second line, the number of colleges; the names stay as they are, 20 colleges
    // under a smaller number.
    fewer.lines[1] = std::to_string(colleges);
    fewer.first = "2: error: line 2 says " + std::to_string(colleges) +
                  " colleges, but 20 colleges follow; write 20";
    cases.push_back(fewer);
  }
  for (const int colleges : {21, 22}) {
    Case more{"the college count " + std::to_string(colleges), school.lines, ""};
    more.lines[1] = std::to_string(colleges);
    more.first = "2: error: line 2 says " + std::to_string(colleges) +
                 " colleges, but only 20 colleges follow; write 20";
    cases.push_back(more);
  }
  Case extra{"a college added after the last, the count left at 20", school.lines, ""};
  // The literals are split after the bytes because C and D are hexadecimal digits: written in one
  // piece, "\xA4C" would be read as a single, longer escape.
  for (const char* line : {"\xA4\xA4"
                           "College 21",
                           "2",
                           "\xA4\xA4"
                           "Department 21-1",
                           "\xA4\xA4"
                           "Department 21-2"}) {
    extra.lines.push_back(line);
  }
  extra.first = "2: error: line 2 says 20 colleges, but 21 colleges follow; write 21";
  cases.push_back(extra);

  // Guards against loops that build next to nothing, in which case the test would pass without
  // having tried much.
  ASSERT_GT(cases.size(), 100u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Report report = check({HandEditedSchool::file(c.lines)});
    // One slip, one finding: a wrong count must not also bring complaints about the lines it has
    // moved.
    EXPECT_EQ(report.findings.size(), 1u) << ::testing::PrintToString(report.findings);
    if (report.findings.empty()) continue;
    EXPECT_EQ(report.findings[0].substr(0, c.first.size()), c.first);
    // Names that may be notes are a warning and leave kExitOk; the other slips are errors.
    EXPECT_EQ(report.status, c.warning ? kExitOk : kExitErrorsFound);
  }
}

TEST(CheckTest, TheCountOffIsFoundAmongAnyNumberOfCounts) {
  // 5,000 colleges of one department each, more counts than a check could
  // keep in mind one by one.
  constexpr std::size_t kColleges = 5000;
  // Gives each college one department, and a second one to the college numbered `added_to`, whose
  // count still says 1.
  const auto school = [&](std::size_t added_to) {
    std::string file = "S\n" + std::to_string(kColleges) + "\n";
    for (std::size_t c = 1; c <= kColleges; ++c) {
      file += "C\n1\nD\n";
      if (c == added_to) file += "D\n";
    }
    return file;
  };
  const auto count_line = [](std::size_t college) { return std::to_string(3 * college + 1); };
  for (const std::size_t college : {2u, 4097u, 4999u}) {
    SCOPED_TRACE(college);
    const Report report = check({school(college)});
    // The whole vector is compared, so the thousands of colleges after the wrong count must bring
    // no finding of their own.
    EXPECT_EQ(report.findings, Lines{count_line(college) + ": error: line " + count_line(college) +
                                     " says 1 department, but 2 department names follow; write 2"});
    EXPECT_EQ(report.status, kExitErrorsFound);
  }
  // After the last college, the name may be a note.
  const Report report = check({school(kColleges)});
  EXPECT_EQ(report.findings, Lines{count_line(kColleges) +
                                   ": warning: 1 name follows the last department, from line " +
                                   std::to_string(3 * kColleges + 3) +
                                   " on, and is not listed; if it is a department, write 2 here"});
  EXPECT_EQ(report.status, kExitOk);
}

// A property over random files: where the check finds no error, a plain reading of the file and
// the names in the real listing must be the same. Warnings do not exclude a file, because they
// promise that the listing still shows what is written.
TEST(CheckTest, WithoutErrorsTheListingShowsTheFileAsWritten) {
  int clean = 0;
  int clean_with_unmapped_pairs = 0;
  int with_utf8_lines = 0;
  constexpr int kFiles = 4000;
  for (unsigned seed = 0; seed < kFiles; ++seed) {
    const std::string file = FileMaker(seed).make();
    MemorySource source(file, 5);
    OrganisationReader reader(&source);
    RecordingSink report;
    TextOutput out(report);
    const bool has_utf8_line = file.find("\xE5\x9C\x8B\xE7") != std::string::npos;
    // Counted before files with errors are left out, as a UTF-8 line is an error here and such
    // files go no further.
    with_utf8_lines += has_utf8_line;
    CheckResult result;
    check_organisation(reader, nullptr, result);
    write_check_report(out, Messages(Language::kEnglish), "zirk1.txt", result);
    if (result.findings.summary().errors > 0) continue;
    ++clean;
    clean_with_unmapped_pairs += report.all().find("not a character of Big5") != std::string::npos;
    std::vector<std::string> written;
    // A file that runs short of names must have had an error, so reaching this line with one is a
    // failure of the check itself.
    ASSERT_TRUE(names_as_written(file, written)) << "seed " << seed;
    ASSERT_EQ(names_listed(file), written) << "seed " << seed;
  }
  // Enough files of each kind pass for the property to say something.
  EXPECT_GT(clean, kFiles / 5);
  // More than 80 of the 4,000 files must pass with an unmapped pair in them, so that the warning
  // is really tried beside a right listing; the line below asks for more than 200 files with a
  // UTF-8 line. A change to the chances in FileMaker can bring these numbers down.
  EXPECT_GT(clean_with_unmapped_pairs, kFiles / 50);
  EXPECT_GT(with_utf8_lines, kFiles / 20);
}

// The changes the check is certain of, as --fix applies them: "count LINE N"
// or "remove LINE".
std::vector<std::string> fixes_of(const std::string& file) {
  MemorySource source(file);
  OrganisationReader reader(&source);
  CheckResult result;
  check_organisation(reader, nullptr, result);
  std::vector<std::string> said;
  // Reads the changes as data from the result, not out of the report's text; their order is kept
  // and is part of what the test compares.
  for (const LineFix& fix : result.fixes.fixes()) {
    said.push_back(fix.kind == LineFix::Kind::kWriteCount
                       ? "count " + std::to_string(fix.line) + " " + std::to_string(fix.count)
                       : "remove " + std::to_string(fix.line));
  }
  return said;
}

TEST(CheckTest, TheChangesThatExplainTheFileAreGivenAsData) {
  const struct {
    const char* what;
    std::string file;
    std::vector<std::string> fixes;
  } cases[] = {
      {"as meant", "S\n2\nA\n1\na\nB\n0\n", {}},
      {"a department added without its count", "S\n2\nA\n1\na\nb\nB\n1\nc\n", {"count 4 2"}},
      {"a college added without the count", "S\n1\nA\n1\na\nB\n1\nb\n", {"count 2 2"}},
      {"a blank line among departments", "S\n2\nA\n2\na\n\nb\nB\n0\n", {"remove 6"}},
      {"names after the end may be notes", "S\n1\nA\n1\na\nnote\n", {}},
      {"a name too long is no count's fault", "S\n1\nA\n1\n" + std::string(60, 'x') + "\n", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fixes_of(c.file), c.fixes) << c.what;
  }
}

// The walk as it goes for a visitor that takes no name in place: every
// department's name comes through on_name, with the record of its read.
class EveryNameAlone final : public OrganisationVisitor {
 public:
  // Passes four callbacks on to the CheckWalk and hands its answers back unchanged. It holds a
  // reference, so the CheckWalk must live as long as the walk does.
  explicit EveryNameAlone(CheckWalk& check) : check_(check) {}
  bool on_name(const NamePlace& place, Name name, const LastRead& read) override {
    return check_.on_name(place, name, read);
  }
  bool on_count(Level level, Count count, bool was_read, const LastRead& read) override {
    return check_.on_count(level, count, was_read, read);
  }
  bool on_rest_of_count_line(Level level, Name rest, const LastRead& read) override {
    return check_.on_rest_of_count_line(level, rest, read);
  }
  bool on_names_empty_from(const NamePlace& first, std::int64_t lines) override {
    return check_.on_names_empty_from(first, lines);
  }

 private:
  CheckWalk& check_;
};

// The report of the check of `file` and what it counted.
std::string checked_walk_of(const std::string& file, bool in_place, bool diagnose) {
  MemorySource source(file);
  OrganisationReader reader(&source);
  CheckResult result;
  CheckWalk check(result, nullptr, diagnose);
  EveryNameAlone alone(check);
  // Both ways feed the same `check`; the difference is whether the walk sees it directly or
  // through `alone`.
  const WalkEnd end =
      in_place ? walk_organisation(reader, check) : walk_organisation(reader, alone);
  // Comes after the walk and before the report, and is told whether the walk came to its end, so
  // that what can be known only then is in the result.
  check.finish(reader, end == WalkEnd::kComplete);
  RecordingSink sink;
  TextOutput out(sink);
  write_check_report(out, Messages(Language::kEnglish), "zirk1.txt", result);
  out.flush();
  // The number of departments is added because a report with findings does not mention it, and a
  // name passed over in place could go uncounted unseen. The flag for the diagnosis would not show
  // in the text either.
  return sink.all() + "\n" + std::to_string(result.departments_listed) + " departments" +
         (result.needs_diagnosis ? ", to be diagnosed" : "");
}

// The check passes over a department's name read in place only where
// reading it alone finds nothing in it either; what it finds stands at the
// name's own line, after names in place and in a later college.
TEST(CheckTest, ADepartmentReadInPlaceIsCheckedAsOneReadAlone) {
  const std::string kNames[] = {
      "\xA4\xA4\xA4\xE5",          // plain
      "",                          // empty
      " \xA4\xA4",                 // a blank before
      "\xA4\xA4 ",                 // and after
      "\xA4\xA4\t",                // a TAB after
      "\xA1\x40\xA4\xA4",          // a full-width space before
      "\xA4\xA4\xA1\x40",          // and after
      "\xA4\xA1@",                 // a pair that ends in the byte of @
      "\xA2\xB0\xA2\xB1",          // full-width digits: a number
      "\xA1\xCF\xA2\xB1",          // a full-width plus, then a digit
      "12",                        // a number
      "\xA4\xA4?",                 // a question mark
      "\xE4\xB8\xAD\xE6\x96\x87",  // UTF-8
      "\xA4\xA4\x80",              // a byte that is no Big5
      "\xA4\xA4\xA4",              // a lead byte alone at the end
      "\xF9\xFE\xA4\xA4",          // a pair under a lead of other kinds
      "\xC6\xA1",                  // a school's own character
      "ab",                        // ASCII
  };
  for (const std::string& name : kNames) {
    for (const bool diagnose : {false, true}) {
      SCOPED_TRACE(::testing::PrintToString(name) + (diagnose ? " diagnosed" : ""));
      const std::string file = "S\r\n2\r\nC\r\n3\r\n\xA4\xA4\r\n" + name +
                               "\r\n\xA4\xA4\r\nK\r\n2\r\n" + "\xA4\xA4\r\n" + name + "\r\n";
      const std::string alone = checked_walk_of(file, false, diagnose);
      // Equal texts mean the same findings in the same order, the same summary and the same count,
      // whatever they are for this name.
      EXPECT_EQ(checked_walk_of(file, true, diagnose), alone);
      // Each name that has a finding has it on its own line.
      if (alone.find("error") != std::string::npos || alone.find("warning") != std::string::npos) {
        EXPECT_NE(alone.find("6:"), std::string::npos) << alone;
        EXPECT_NE(alone.find("11:"), std::string::npos) << alone;
      }
    }
  }
}

// A name of quiet pairs alone is one the check passes over without a look:
// read alone, with the count diagnosis, it has nothing to note either.
TEST(CheckTest, ANameOfQuietPairsHasNothingToNote) {
  // A college for each lead byte.
  std::string colleges;
  std::int64_t college_count = 0;
  std::int64_t count = 0;
  // All leads from 0x81 to 0xFE are tried with all trails from 0x40 to 0xFE, and is_quiet_pair()
  // alone decides which of them go into the file.
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    std::string departments;
    std::int64_t in_college = 0;
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      const auto l = static_cast<unsigned char>(lead);
      const auto t = static_cast<unsigned char>(trail);
      if (!CheckWalk::is_quiet_pair(l, t)) continue;
      const std::string pair{static_cast<char>(l), static_cast<char>(t)};
      // The pair once by itself and once doubled, so that it is tried both as a whole name and
      // beside another pair.
      departments += pair + "\r\n" + pair + pair + "\r\n";
      in_college += 2;
    }
    // A lead without any quiet pair would give a college without departments; it is left out of
    // the file and so of college_count.
    if (in_college == 0) continue;
    colleges += "C\r\n" + std::to_string(in_college) + "\r\n" + departments;
    ++college_count;
    count += in_college;
  }
  // Two names to a pair, so more than 10,000 pairs must be quiet; with few of them the test would
  // say little.
  ASSERT_GT(count, 20000);
  const std::string file = "S\r\n" + std::to_string(college_count) + "\r\n" + colleges;
  // Read alone and with the diagnosis on, the report must be one clean summary. The end of the
  // expected text also shows that ", to be diagnosed" was not added.
  EXPECT_EQ(checked_walk_of(file, false, true), "zirk1.txt: no problems found: 1 school, " +
                                                    std::to_string(college_count) + " colleges, " +
                                                    std::to_string(count) + " departments\r\n\n" +
                                                    std::to_string(count) + " departments");
}

}  // namespace
}  // namespace orglist
