/*
 * Feeds lists of words to parse_command_line and compares the fields of the CommandLine that comes
 * back, then tries the encoding names by themselves. The tests are mostly tables, one row for each
 * command line, and their loops put a trace on each row so that a failure tells which one it was.
 * Rows that name no file expect "zirk1.txt", the name a source has before any word is read.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/encoding_names.h"

namespace orglist {
namespace {

// Puts a program name in front, since the parser skips argv[0]. The array of pointers is gone when
// this returns, but the strings are literals, so the name and word pointers in the result stay
// good.
CommandLine parse(std::vector<const char*> words, bool slash_options = false) {
  words.insert(words.begin(), "orglist");
  return parse_command_line(static_cast<int>(words.size()), words.data(), slash_options);
}

// Each row gives all five fields, so an option that disturbs a field it should leave alone is
// caught too. The rows with "--check" or "--fix" beside "--help" hold the rule that help wins over
// another mode.
TEST(CommandLineTest, ReadsOptionsAndTheFileInAnyOrder) {
  const struct {
    std::vector<const char*> words;
    Action action;
    // A std::string, so that the comparison is of the characters and not of two pointers.
    std::string file;
    bool pause;
    OutputEncoding encoding;
  } cases[] = {
      {{}, Action::kList, "zirk1.txt", true, OutputEncoding::kAuto},
      {{"other.txt"}, Action::kList, "other.txt", true, OutputEncoding::kAuto},
      {{"--no-pause", "other.txt"}, Action::kList, "other.txt", false, OutputEncoding::kAuto},
      {{"--encoding=utf-8", "--no-pause"},
       Action::kList,
       "zirk1.txt",
       false,
       OutputEncoding::kUtf8},
      {{"--encoding", "big5"}, Action::kList, "zirk1.txt", true, OutputEncoding::kBig5},
      {{"x.txt", "--check"}, Action::kCheck, "x.txt", true, OutputEncoding::kAuto},
      {{"--check", "--", "--odd-name"}, Action::kCheck, "--odd-name", true, OutputEncoding::kAuto},
      {{"-"}, Action::kList, "-", true, OutputEncoding::kAuto},
      {{"--check", "-"}, Action::kCheck, "-", true, OutputEncoding::kAuto},
      {{"--", "-"}, Action::kList, "-", true, OutputEncoding::kAuto},
      {{"-V"}, Action::kVersion, "zirk1.txt", true, OutputEncoding::kAuto},
      {{"-h"}, Action::kHelp, "zirk1.txt", true, OutputEncoding::kAuto},
      {{"--check", "--help"}, Action::kHelp, "zirk1.txt", true, OutputEncoding::kAuto},
      {{"--fix"}, Action::kFix, "zirk1.txt", true, OutputEncoding::kAuto},
      {{"x.txt", "--fix"}, Action::kFix, "x.txt", true, OutputEncoding::kAuto},
      {{"--fix", "--", "-x.txt"}, Action::kFix, "-x.txt", true, OutputEncoding::kAuto},
      {{"--fix", "--help"}, Action::kHelp, "zirk1.txt", true, OutputEncoding::kAuto},
      {{"--version"}, Action::kVersion, "zirk1.txt", true, OutputEncoding::kAuto},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const char* w : c.words) trace += std::string(w) + " ";
    SCOPED_TRACE(trace);
    const CommandLine line = parse(c.words);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(std::string(line.source.name), c.file);
    // "-" means standard input unless "--" came first: {"-"} expects true and {"--", "-"} false.
    // The test of the file comes first for a reason: front() must not be called on the empty list
    // of the first row, whose file is "zirk1.txt".
    EXPECT_EQ(line.source.standard_input, c.file == "-" && c.words.front() != std::string("--"));
    EXPECT_EQ(line.pause, c.pause);
    EXPECT_EQ(line.encoding, c.encoding);
  }
}

// Covers the three spellings of the option, other names and letter cases for the same encoding,
// and repetition, where the last value wins: "-i utf-8 -i big5" reads as Big5.
TEST(CommandLineTest, ReadsTheInputEncoding) {
  const struct {
    std::vector<const char*> words;
    InputEncoding encoding;
    std::string file;
  } cases[] = {
      {{}, InputEncoding::kAuto, "zirk1.txt"},
      {{"--input-encoding=big5"}, InputEncoding::kBig5, "zirk1.txt"},
      {{"--input-encoding=CP950"}, InputEncoding::kBig5, "zirk1.txt"},
      {{"--input-encoding=utf-8"}, InputEncoding::kUtf8, "zirk1.txt"},
      {{"--input-encoding=UTF8", "x.txt"}, InputEncoding::kUtf8, "x.txt"},
      {{"--input-encoding=utf-16"}, InputEncoding::kUtf16, "zirk1.txt"},
      {{"--input-encoding=UTF16"}, InputEncoding::kUtf16, "zirk1.txt"},
      {{"--input-encoding=auto"}, InputEncoding::kAuto, "zirk1.txt"},
      {{"--input-encoding", "utf-16", "x.txt"}, InputEncoding::kUtf16, "x.txt"},
      {{"x.txt", "-i", "auto"}, InputEncoding::kAuto, "x.txt"},
      {{"-i", "utf-8", "-i", "big5"}, InputEncoding::kBig5, "zirk1.txt"},
      // The output's encoding is another matter.
      {{"--encoding=utf-8"}, InputEncoding::kAuto, "zirk1.txt"},
      // A value that looks like an option is still the value.
      {{"-i", "auto", "--", "-i"}, InputEncoding::kAuto, "-i"},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const char* w : c.words) trace += std::string(w) + " ";
    SCOPED_TRACE(trace);
    const CommandLine line = parse(c.words);
    // Choosing an encoding is not a mode, so each of these rows is still a plain listing.
    EXPECT_EQ(line.action, Action::kList);
    EXPECT_EQ(line.source.input_encoding, c.encoding);
    EXPECT_EQ(std::string(line.source.name), c.file);
  }
  // The check reads the same way.
  EXPECT_EQ(parse({"--check", "-i", "utf-8", "-"}).source.input_encoding, InputEncoding::kUtf8);
  // A "-" after the value is still the file name: "-i" takes one word, "utf-8", and no more.
  EXPECT_TRUE(parse({"--check", "-i", "utf-8", "-"}).source.standard_input);
}

// The word reported is the one at fault. With "=" that is the whole word, "--encoding=latin1";
// with the value written apart it is the value, "ansi" after "-i"; and where the value is missing
// it is the option itself.
TEST(CommandLineTest, NamesWhatIsWrong) {
  const struct {
    std::vector<const char*> words;
    std::string word;
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"-x", "file"}, "-x"},
      {{"a.txt", "b.txt"}, "b.txt"},
      {{"--encoding=latin1"}, "--encoding=latin1"},
      {{"--encoding"}, "--encoding"},
      {{"--input-encoding=latin1"}, "--input-encoding=latin1"},
      {{"--input-encoding=utf-32"}, "--input-encoding=utf-32"},
      {{"-i", "ansi"}, "ansi"},
      {{"-i"}, "-i"},
      {{"--input-encoding"}, "--input-encoding"},
      {{"--input-encoding", "--check"}, "--check"},
      {{"-iutf-8"}, "-iutf-8"},
      // The one mode that writes the file neither goes with the check nor
      // takes standard input, which cannot be replaced.
      {{"--fix", "--check"}, "--fix"},
      {{"--check", "x.txt", "--fix"}, "--fix"},
      {{"--fix", "-"}, "-"},
      {{"--format=pdf"}, "--format=pdf"},
      {{"--format=", "x.txt"}, "--format="},
      {{"--format", "html"}, "html"},
      {{"--format"}, "--format"},
      {{"--format=json", "--check"}, "--check"},
      {{"--check", "--format", "csv"}, "--check"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const CommandLine line = parse(c.words);
    // Checked beside the word because other actions leave the word empty: the two together show
    // that the line was refused, and for which word.
    EXPECT_EQ(line.action, Action::kUsageError);
    EXPECT_EQ(std::string(line.word), c.word);
  }
}

// A format asks for its own action, and the last of two formats wins: "--format=svg --format=json"
// gives JSON. After "--" the same text is just a file name, and the format stays kNone.
TEST(CommandLineTest, ReadsTheFormat) {
  const struct {
    std::vector<const char*> words;
    Action action;
    Format format;
    std::string file;
  } cases[] = {
      {{"--format=svg"}, Action::kFormat, Format::kSvg, "zirk1.txt"},
      {{"--format=CSV", "x.txt"}, Action::kFormat, Format::kCsv, "x.txt"},
      {{"x.txt", "--format", "json"}, Action::kFormat, Format::kJson, "x.txt"},
      {{"--format=svg", "--format=json", "-"}, Action::kFormat, Format::kJson, "-"},
      {{"--format=json", "--no-pause", "-i", "utf-8"}, Action::kFormat, Format::kJson, "zirk1.txt"},
      {{"--format=json", "--help"}, Action::kHelp, Format::kJson, "zirk1.txt"},
      {{"--", "--format=json"}, Action::kList, Format::kNone, "--format=json"},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const char* w : c.words) trace += std::string(w) + " ";
    SCOPED_TRACE(trace);
    const CommandLine line = parse(c.words);
    EXPECT_EQ(line.action, c.action);
    // The format is kept even where help takes over the action, as the row with "--help" shows.
    EXPECT_EQ(line.format, c.format);
    EXPECT_EQ(std::string(line.source.name), c.file);
  }
}

// The same word is tried three ways: as help with slash options on, as a file name with them off,
// and as a file name after "--" even with them on.
TEST(CommandLineTest, SlashQuestionMarkAsksForHelpWhereSlashOptionsAre) {
  EXPECT_EQ(parse({"/?"}, true).action, Action::kHelp);
  EXPECT_EQ(std::string(parse({"/?"}, false).source.name), "/?");
  EXPECT_EQ(std::string(parse({"--", "/?"}, true).source.name), "/?");
}

// Takes each input encoding to its name and back, so a name that the parser does not know, or that
// belongs to another encoding, fails here.
TEST(CommandLineTest, EachEncodingHasOneNameThatReadsBack) {
  for (const InputEncoding encoding :
       {InputEncoding::kBig5, InputEncoding::kUtf8, InputEncoding::kUtf16, InputEncoding::kAuto}) {
    // Starts from a value other than the expected one; otherwise a lookup that returned true
    // without storing anything would pass.
    InputEncoding read =
        encoding == InputEncoding::kBig5 ? InputEncoding::kAuto : InputEncoding::kBig5;
    ASSERT_TRUE(input_encoding_named(name_of(encoding), read)) << name_of(encoding);
    EXPECT_EQ(read, encoding);
  }
  InputEncoding input = InputEncoding::kBig5;
  // Mixed case, unlike the names tried above, shows that letter case does not matter here.
  EXPECT_TRUE(input_encoding_named("Utf-16", input));
  EXPECT_EQ(input, InputEncoding::kUtf16);
  EXPECT_FALSE(input_encoding_named("utf-32", input));
  OutputEncoding output = OutputEncoding::kAuto;
  EXPECT_TRUE(output_encoding_named("CP950", output));
  EXPECT_EQ(output, OutputEncoding::kBig5);
  // The output takes fewer names than the input: "utf-16" and "auto" are both refused, although
  // kAuto is what the output encoding starts as. It is had by leaving the option out.
  EXPECT_FALSE(output_encoding_named("utf-16", output));
  EXPECT_FALSE(output_encoding_named("auto", output));
}

}  // namespace
}  // namespace orglist
