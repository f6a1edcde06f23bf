#include "app/listing_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "testing/test_support.h"

namespace orglist {
namespace {

using testing::FakePlatform;
using testing::MemorySource;
using testing::RecordingSink;

// A hex escape in C++ takes every hex digit that follows it, so the space after \xD2 also ends the
// escape. Text beginning with a digit or a letter from a to f placed right there would change the
// byte.
const std::string kCannotOpen = "\xB5\x4C\xAA\x6B\xB6\x7D\xB1\xD2 zirk1.txt\r\n";
const std::string kPrompt = "Press <enter> to continue ...\r\n";
const std::string kSchoolS = "\xBE\xC7\xAE\xD5\xA6\x57\xBA\xD9: S\r\n";

// The nullopt stands for a file that cannot be opened. The failure message and the prompt still go
// out, and the pause still runs.
TEST(RunSequenceTest, MissingFileGivesTheMessageThePromptAndStatus1) {
  FakePlatform platform(std::nullopt, "\nmore\n");
  EXPECT_EQ(run_organisation_listing(platform), kExitCannotOpen);
  EXPECT_EQ(platform.opened_name, "zirk1.txt");
  EXPECT_EQ(platform.out().all(), kCannotOpen + kPrompt);
  // Of the six bytes of input only the first LF is taken; "more" stays for whoever reads standard
  // input next.
  EXPECT_EQ(platform.in().position(), 1u);
  // Nothing was opened, so there is nothing to close.
  EXPECT_EQ(platform.closes, 0);
}

// On a terminal, standard error gives the reason right under the listing's
// own line, which names the file already; where that line went elsewhere, it
// names the file itself. In Chinese, "cannot open" is then said once.
TEST(RunSequenceTest, CannotOpenIsSaidOnceOnATerminal) {
  const std::string cannot_open_big5 = "\xB5\x4C\xAA\x6B\xB6\x7D\xB1\xD2";  // 無法開啟
  for (const bool out_on_terminal : {true, false}) {
    SCOPED_TRACE(out_on_terminal ? "standard output on the terminal" : "standard output elsewhere");
    FakePlatform english(std::nullopt, "\n");
    english.err().terminal = true;
    english.out().terminal = out_on_terminal;
    EXPECT_EQ(run_organisation_listing(english), kExitCannotOpen);
    EXPECT_EQ(english.out().all(), kCannotOpen + kPrompt);
    // Both forms end in the same reason; only the lead changes, since the file needs naming here
    // only if the listing's own line is not in view.
    EXPECT_EQ(
        english.err().all(),
        std::string(out_on_terminal ? "orglist: reason:" : "orglist: cannot open zirk1.txt:") +
            " no such file; check the name and the folder\n");

    FakePlatform chinese(std::nullopt, "\n");
    chinese.language = Language::kChinese;
    chinese.err().terminal = true;
    chinese.out().terminal = out_on_terminal;
    EXPECT_EQ(run_organisation_listing(chinese), kExitCannotOpen);
    // Compares two truth values: the Chinese words must be in standard error exactly when standard
    // output is elsewhere. With both on the terminal the search has to come back empty.
    EXPECT_EQ(chinese.err().all().find(cannot_open_big5) != std::string::npos, !out_on_terminal)
        << chinese.err().all();
  }
  // Standard error elsewhere: not a word.
  FakePlatform quiet(std::nullopt, "\n");
  quiet.out().terminal = true;
  EXPECT_EQ(run_organisation_listing(quiet), kExitCannotOpen);
  EXPECT_EQ(quiet.err().all(), "");
}

TEST(RunSequenceTest, ListingThenPromptInItsOwnWriteThenCloses) {
  FakePlatform platform("S\n0\n", "\n");
  EXPECT_EQ(run_organisation_listing(platform), kExitOk);
  // Comparing the list of writes rather than the joined text shows that the listing was flushed
  // before the prompt was written; one combined write would give the same bytes but a list of one.
  EXPECT_EQ(platform.out().writes, (std::vector<std::string>{kSchoolS, kPrompt}));
  EXPECT_EQ(platform.closes, 1);
}

// The last argument is how many writes succeed. The school line gets through as the first, the
// write after it fails, and failed_writes staying at 1 shows that neither the rest of the listing
// nor the prompt was tried afterwards.
TEST(RunSequenceTest, FailedWriteGivesStatus2AndNothingAfterIt) {
  FakePlatform platform("S\n1\nC\n0\n", "\n", 1);
  EXPECT_EQ(run_organisation_listing(platform), kExitWriteFailed);
  EXPECT_EQ(platform.out().all(), kSchoolS);
  EXPECT_EQ(platform.out().failed_writes, 1u);
  EXPECT_EQ(platform.in().position(), 1u);  // the pause still ran
  EXPECT_EQ(platform.closes, 1);
}

// Both failures happen at once: no file, and not even the first write succeeds. The lower status,
// 1, is returned rather than 2. The empty input ends the pause straight away.
TEST(RunSequenceTest, CannotOpenWinsOverFailedWrite) {
  FakePlatform platform(std::nullopt, "", 0);
  EXPECT_EQ(run_organisation_listing(platform), kExitCannotOpen);
}

TEST(RunSequenceTest, StandardOutputThatIsTheFileGetsNothingAndTheRunStillPauses) {
  // The cast gives the largest size_t, so no write fails here and the empty standard output comes
  // from the kind of open failure alone.
  FakePlatform platform(std::nullopt, "\nmore\n", static_cast<std::size_t>(-1),
                        OpenFailure::kIsStandardOutput);
  EXPECT_EQ(run_organisation_listing(platform), kExitCannotOpen);
  EXPECT_EQ(platform.out().all(), "");
  EXPECT_EQ(platform.err().all(),
            "orglist: zirk1.txt: standard output goes into this very file, so nothing was written;"
            " send the output to another file\n");
  // No prompt was written, yet the pause took its one line.
  EXPECT_EQ(platform.in().position(), 1u);
}

TEST(RunSequenceTest, StandardInputAsTheFileWaitsForEnterAtTheTerminal) {
  FakePlatform platform("S\n0\n", "left alone\n");
  // Standard input is the data here, so the keys come from a separate terminal source. The two
  // positions below show that one line was taken from it and nothing from in().
  platform.terminal.emplace("\nmore\n");
  ListingOptions options;
  options.source = OrganisationSource("-", true);
  EXPECT_EQ(run_organisation_listing(platform, options), kExitOk);
  EXPECT_EQ(platform.opened_name, "standard input");
  EXPECT_EQ(platform.out().all(), kSchoolS + kPrompt);
  EXPECT_EQ(platform.terminal->position(), 1u);
  EXPECT_EQ(platform.in().position(), 0u);
}

// With no terminal set there is nowhere to read Enter from, so the prompt is left out as well;
// otherwise the run would ask for a key it cannot receive.
TEST(RunSequenceTest, StandardInputAsTheFileWithoutATerminalDoesNotWait) {
  FakePlatform platform("S\n0\n", "left alone\n");
  ListingOptions options;
  options.source = OrganisationSource("-", true);
  EXPECT_EQ(run_organisation_listing(platform, options), kExitOk);
  EXPECT_EQ(platform.out().all(), kSchoolS);
  EXPECT_EQ(platform.in().position(), 0u);
}

// The same bytes are listed differently by encoding. E5 AD B8 goes through unchanged as Big5 but
// becomes BE C7 when read as UTF-8. Under kAuto the last byte, B8, would have to lead a Big5 pair
// with the LF after it, which is no valid pair, so the text is taken for UTF-8.
TEST(RunSequenceTest, ReadsTheFileInTheInputEncoding) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string xue = "\xE5\xAD\xB8";  // 學 in UTF-8
  // The UTF-16 case passes its length, 2 bytes of mark and 4 characters of 2 bytes, because the
  // text holds zero bytes that would otherwise end it. Its literal is split before each digit 0
  // that follows \0, since an octal escape would take that digit in.
  const struct {
    InputEncoding encoding;
    std::string file;
    std::string school;  // as listed
  } cases[] = {
      // Big5, when asked, takes every byte as it is, a mark included.
      {InputEncoding::kBig5, mark + "S\n0\n", mark + "S"},
      {InputEncoding::kBig5, xue + "\n0\n", xue},
      {InputEncoding::kUtf8, mark + "S\n0\n", "S"},
      {InputEncoding::kUtf8, xue + "\n0\n", "\xBE\xC7"},
      {InputEncoding::kAuto, xue + "\n0\n", "\xBE\xC7"},
      {InputEncoding::kUtf16,
       std::string("\xFF\xFE"
                   "S\0\n\0"
                   "0\0\n\0",
                   10),
       "S"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    FakePlatform platform(c.file, "\n");
    ListingOptions options;
    options.source.input_encoding = c.encoding;
    EXPECT_EQ(run_organisation_listing(platform, options), kExitOk);
    EXPECT_EQ(platform.out().all(),
              "\xBE\xC7\xAE\xD5\xA6\x57\xBA\xD9: " + c.school + "\r\n" + kPrompt);
    EXPECT_EQ(platform.closes, 1);
  }
}

// A person at a terminal: the listing, standard error and the keyboard are
// the terminal, and `file`, a regular file, has just been listed.
FakePlatform at_a_terminal(const std::string& file, const std::string& typed) {
  FakePlatform platform(file, typed);
  platform.regular_file = true;
  platform.out().terminal = true;
  platform.err().terminal = true;
  platform.in().interactive = true;
  return platform;
}

// Four departments under a count of 3, at line 4.
const std::string kMiscounted = "S\n2\nC1\n3\nD1\nD2\nD3\nD4\nC2\n0\n";
// Under a line that names the file, a finding starts with its line.
const std::string kFinding =
    "4: error: line 4 says 3 departments, but 4 department names follow; write 4\n";
const std::string kOffer =
    "orglist: type F and Enter to make these changes in zirk1.txt; Enter alone leaves it as it "
    "is\n";

TEST(RunSequenceTest, FindingsThenTheOfferBeforeThePrompt) {
  FakePlatform platform = at_a_terminal(kMiscounted, "\n");
  EXPECT_EQ(run_organisation_listing(platform), kExitOk);
  // Comparing the whole text fixes the order, heading, finding, offer, and shows that nothing else
  // is said.
  EXPECT_EQ(
      platform.err().all(),
      "orglist: zirk1.txt has mistakes that the listing does not show:\n" + kFinding + kOffer);
  EXPECT_EQ(platform.out().writes.back(), kPrompt);
  // Enter alone leaves the file.
  EXPECT_FALSE(platform.replaced);
}

// The line without its line end must be exactly one letter, in either case. A doubled letter, a
// leading blank, another letter and an input that ends before any line all leave the file alone.
TEST(RunSequenceTest, OnlyFAloneAtThePauseFixes) {
  const struct {
    std::string typed;
    bool fixes;
  } cases[] = {{"F\n", true},   {"f\r\n", true}, {"\n", false}, {"FF\n", false},
               {" F\n", false}, {"y\n", false},  {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.typed));
    FakePlatform platform = at_a_terminal(kMiscounted, c.typed);
    EXPECT_EQ(run_organisation_listing(platform), kExitOk);
    EXPECT_EQ(platform.replaced.has_value(), c.fixes);
    if (!c.fixes) {
      EXPECT_EQ(platform.out().writes.back(), kPrompt);
      continue;
    }
    EXPECT_EQ(*platform.replaced, "S\n2\nC1\n4\nD1\nD2\nD3\nD4\nC2\n0\n");
    EXPECT_EQ(platform.replaced_name, "zirk1.txt");
    const std::string out = platform.out().all();
    // The sought text starts with kPrompt, so the report of the change must follow directly on the
    // pause that took the letter. The totals are those of the mended file: D4 is now the fourth
    // department and C2 the second college.
    EXPECT_NE(out.find(kPrompt + "zirk1.txt: line 4: 3 -> 4\r\n"
                                 "zirk1.txt: fixed with 1 change; the file as it was is kept as "
                                 "zirk1.txt.orig\r\n"
                                 "zirk1.txt: no problems found: 1 school, 2 colleges, 4 "
                                 "departments\r\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(platform.closes, 1);
  }
}

// The first four cases each take away one condition for the offer and keep the others; the fifth
// keeps them all but has a mistake that no new count mends. F is typed each time, so a replaced
// file would mean that the letter was obeyed without an offer.
TEST(RunSequenceTest, NoOfferWhereNoOneCanAnswerIt) {
  const struct {
    const char* what;
    bool out_terminal;
    bool keyboard;
    bool pause;
    bool err_terminal;
    std::string file;
  } cases[] = {
      {"listing redirected", false, true, true, true, kMiscounted},
      {"keys from a file or a pipe", true, false, true, true, kMiscounted},
      {"no pause", true, true, false, true, kMiscounted},
      {"standard error redirected", true, true, true, false, kMiscounted},
      // A name too long: no count explains it.
      {"nothing to fix", true, true, true, true, "S\n1\n" + std::string(50, 'C') + "\n0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform platform = at_a_terminal(c.file, "F\n");
    platform.out().terminal = c.out_terminal;
    platform.in().interactive = c.keyboard;
    platform.err().terminal = c.err_terminal;
    ListingOptions options;
    options.pause = c.pause;
    EXPECT_EQ(run_organisation_listing(platform, options), kExitOk);
    EXPECT_EQ(platform.err().all().find("type F"), std::string::npos) << platform.err().all();
    // Losing the offer does not silence the findings: they are still told wherever standard error
    // is a terminal, and only the redirected case stays empty.
    EXPECT_EQ(platform.err().all().empty(), !c.err_terminal);
    EXPECT_FALSE(platform.replaced);
  }
}

// Eight names with blanks after them, then a name too long: nine findings.
const std::string kNineFindings =
    "S \n1\nC \n7\nD1 \nD2 \nD3 \nD4 \nD5 \nD6 \n" + std::string(50, 'D');

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::size_t lines_of(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(RunSequenceTest, ShowsTheFirstFiveFindingsAndHowManyMore) {
  // A person who answers the pause is offered the rest; a run that no one
  // answers comes from a command line, and names the command.
  const struct {
    const char* what;
    bool pause;
    std::string more;
  } cases[] = {
      {"answered", true, "orglist: 4 more; type A and Enter to see them all\n"},
      {"no pause", false, "orglist: 4 more; see them all with: orglist --check zirk1.txt\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform platform = at_a_terminal(kNineFindings, "\n");
    ListingOptions options;
    options.pause = c.pause;
    EXPECT_EQ(run_organisation_listing(platform, options), kExitOk);
    const std::string err = platform.err().all();
    // The heading, five findings, the rest counted, and no offer of F: the
    // blanks stay.
    EXPECT_EQ(lines_of(err), 7u) << err;
    EXPECT_NE(err.find(":\n1: warning: the school name ends with blanks"), std::string::npos)
        << err;
    EXPECT_PRED2(ends_with, err, c.more);
  }
}

// The school, a college and `departments` - 1 departments, each name with a
// blank after it, then a department name too long: departments + 2
// findings, the error last.
std::string blanks_then_too_long(int departments) {
  std::string file = "S \n1\nC \n" + std::to_string(departments) + "\n";
  for (int i = 1; i < departments; ++i) {
    file += 'D';
    file += std::to_string(i);
    file += " \n";
  }
  return file + std::string(50, 'D') + "\n";
}

TEST(RunSequenceTest, AAtThePauseShowsEveryFindingPageByPageThenWaitsAgain) {
  const struct {
    const char* what;
    int departments;
    std::vector<std::string> pages;  // the line that ends each page but the last
    std::string end;
  } cases[] = {
      {"two pages",
       23,
       {"1 to 20 of 25"},
       "27: error: a department name of 50 bytes (50 characters) is over the limit of 49 bytes (24 "
       "Chinese characters); the listing would cut it to 49 bytes and list every later name "
       "empty. Shorten it\norglist: in all: 1 error, 24 warnings\n"},
      {"one past a page", 19, {"1 to 20 of 21"}, "orglist: in all: 1 error, 20 warnings\n"},
      // As many as --check shows.
      {"more than the check shows",
       58,
       {"1 to 20 of 50", "21 to 40 of 50"},
       "\n52: warning: a department name ends with blanks (spaces or full-width spaces), which are "
       "part of the name. Remove them\norglist: in all: 1 error, 59 warnings; 10 more not shown: "
       "mend these and check again\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A, Enter after each page, then Enter at the prompt again.
    const std::string typed = "A\n" + std::string(c.pages.size(), '\n') + "\n";
    FakePlatform platform = at_a_terminal(blanks_then_too_long(c.departments), typed + "rest");
    EXPECT_EQ(run_organisation_listing(platform), kExitOk);
    const std::string err = platform.err().all();
    const std::size_t offer = err.find("more; type A and Enter to see them all\n");
    ASSERT_NE(offer, std::string::npos) << err;
    // The file named once, then twenty findings a page, each page but the
    // last waiting for Enter.
    std::size_t at = err.find('\n', offer) + 1;
    const std::string heading =
        "orglist: zirk1.txt has mistakes that the listing does not show:\n1: ";
    EXPECT_EQ(err.compare(at, heading.size(), heading), 0) << err;
    at = err.find('\n', at) + 1;
    for (const std::string& page : c.pages) {
      const std::size_t end =
          err.find("orglist: findings " + page + "; press Enter for the next page\n", at);
      ASSERT_NE(end, std::string::npos) << err;
      EXPECT_EQ(lines_of(err.substr(at, end - at)), 20u) << err;
      at = err.find('\n', end) + 1;
    }
    EXPECT_PRED2(ends_with, err, c.end);
    EXPECT_EQ(err.find("press Enter", at), std::string::npos) << err;
    // The prompt once more, and every line typed read: the run waited for each.
    EXPECT_EQ(platform.out().writes.back(), kPrompt);
    EXPECT_EQ(platform.in().position(), typed.size());
    EXPECT_FALSE(platform.replaced);
  }
}

TEST(RunSequenceTest, FIsTakenAfterEveryFindingWasShown) {
  // Blanks after every name, and four departments under a count of 3.
  const std::string file = "S \n2\nC1 \n3\nD1 \nD2 \nD3 \nD4 \nC2 \n0\n";
  for (const std::string typed : {"a\nF\n\n", "\xEF\xBC\xA1\nA\nf\n\n"}) {
    SCOPED_TRACE(::testing::PrintToString(typed));
    FakePlatform platform = at_a_terminal(file, typed);
    EXPECT_EQ(run_organisation_listing(platform), kExitOk);
    const std::string err = platform.err().all();
    // One page: no wait within it; the offer of F again at its end.
    EXPECT_EQ(err.find("press Enter for the next page"), std::string::npos) << err;
    EXPECT_PRED2(ends_with, err, "orglist: in all: 1 error, 7 warnings\n" + kOffer);
    EXPECT_EQ(platform.replaced, "S \n2\nC1 \n4\nD1 \nD2 \nD3 \nD4 \nC2 \n0\n");
    EXPECT_EQ(platform.in().position(), typed.size());
  }
}

}  // namespace
}  // namespace orglist
