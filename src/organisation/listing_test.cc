#include "organisation/listing.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "testing/test_support.h"

namespace orglist {
namespace {

using testing::MemorySource;
using testing::RecordingSink;
using Lines = std::vector<std::string>;

// The labels' Big5 bytes, spelled out independently of the program's own.
std::string school(const std::string& name) {
  return "\xBE\xC7\xAE\xD5\xA6\x57\xBA\xD9\x3A\x20" + name + "\r\n";
}
std::string college(const std::string& name) {
  return "\x20\x20\xBE\xC7\xB0\x7C\xA6\x57\xBA\xD9\x3A\x20" + name + "\r\n";
}
std::string department(const std::string& name) {
  return "\x20\x20\x20\x20\xBE\xC7\xA8\x74\xA6\x57\xBA\xD9\x3A\x20" + name + "\r\n";
}

// The writes that the listing of what `source` serves makes: one per line.
Lines listing_of_source(MemorySource& source) {
  OrganisationReader reader(&source);
  RecordingSink sink;
  TextOutput out(sink);
  print_listing(reader, out);
  return sink.writes;
}

Lines listing_of(const std::string& file) {
  MemorySource source(file);
  return listing_of_source(source);
}

TEST(ListingTest, WritesEachLevelWithItsLabelOneWritePerLine) {
  EXPECT_EQ(listing_of("S\n2\nC1\n1\nD1\nC2\n0\n"),
            (Lines{school("S"), college("C1"), department("D1"), college("C2")}));
}

TEST(ListingTest, CrLfFileListsAsTheLfFile) {
  EXPECT_EQ(listing_of("S\r\n2\r\nC1\r\n1\r\nD1\r\nC2\r\n0\r\n"),
            listing_of("S\n2\nC1\n1\nD1\nC2\n0\n"));
}

TEST(ListingTest, CountsOfZeroAndBelowListNothing) {
  for (const char* file : {"S\n0\nC1\n", "S\n-3\nC1\n", "S\n-2147483648\n"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(listing_of(file), Lines{school("S")});
  }
  EXPECT_EQ(listing_of("S\n1\nC1\n-1\nD1\n"), (Lines{school("S"), college("C1")}));
}

TEST(ListingTest, ShortFileGivesEmptyNamesForWhatIsMissing) {
  // The second college's department count cannot be read and keeps its 1.
  EXPECT_EQ(listing_of("S\n2\nC1\n1\nD1\n"),
            (Lines{school("S"), college("C1"), department("D1"), college(""), department("")}));
}

TEST(ListingTest, DepartmentCountIsNotResetBetweenColleges) {
  EXPECT_EQ(listing_of("S\n3\nC1\n2\nD1\nD2\nC2\nnone\nD3\nC3\n5\n"),
            (Lines{school("S"), college("C1"), department("D1"), department("D2"), college("C2"),
                   department(""), department(""), college(""), department(""), department("")}));
}

TEST(ListingTest, CountsNeverReadListNothing) {
  EXPECT_EQ(listing_of(""), Lines{school("")});
  EXPECT_EQ(listing_of("S\n"), Lines{school("S")});
  EXPECT_EQ(listing_of("S\n1\nC1\n"), (Lines{school("S"), college("C1")}));
}

TEST(ListingTest, LongNameIsCutAndEverythingAfterItIsEmpty) {
  const std::string long_name(60, 'L');
  EXPECT_EQ(listing_of("S\n2\n" + long_name + "\n1\nD1\nC2\n0\n"),
            (Lines{school("S"), college(long_name.substr(0, 49)), college("")}));
}

TEST(ListingTest, NamesPassThroughByteForByte) {
  const std::string big5 = "\xA5\x78\xA5\x5F\xA4\x6A\xBE\xC7";  // 台北大學
  EXPECT_EQ(listing_of(big5 + "\n0\n"), Lines{school(big5)});
  EXPECT_EQ(listing_of(" \n0\n"), Lines{school(" ")});
  EXPECT_EQ(listing_of("\n0\n"), Lines{school("")});
  EXPECT_EQ(listing_of(std::string("ab\0cd\n0\n", 8)), Lines{school("ab")});
}

TEST(ListingTest, FailedOutputEndsTheWalk) {
  // Counts that call for billions of lines: once nothing more can be shown,
  // the walk must not go on through them.
  const std::string file = "S\n2147483647\nC\n2147483647\n";
  for (std::size_t fail_from : {0u, 1u, 2u, 5u}) {
    SCOPED_TRACE(fail_from);
    MemorySource source(file);
    OrganisationReader reader(&source);
    RecordingSink sink(fail_from);
    TextOutput out(sink);
    print_listing(reader, out);
    EXPECT_EQ(sink.writes.size(), fail_from);
    EXPECT_EQ(sink.failed_writes, 1u);
    EXPECT_TRUE(out.failed());
  }
}

TEST(ListingTest, WorkingOutputGetsEveryLineTheCountsCallFor) {
  const std::string called_for = "S\n2\nC1\n1\nD1\nC2\n0\n";
  MemorySource source(called_for + "trailing\n", 1);
  OrganisationReader reader(&source);
  RecordingSink sink;
  TextOutput out(sink);
  print_listing(reader, out);
  EXPECT_EQ(sink.writes, (Lines{school("S"), college("C1"), department("D1"), college("C2")}));
  // The walk read everything the counts call for and nothing more.
  EXPECT_EQ(source.position(), called_for.size());
  EXPECT_FALSE(reader.is_failed());
}

TEST(ListingFaultTest, ReadErrorListsAsTheFileCutThere) {
  // Counts of several digits, CR LF line ends and a line past the end.
  struct Line {
    std::string text;
    bool is_count;
  };
  const Line lines[] = {{"School", false},   {" 02", true}, {"C1", false},
                        {"+002 deps", true}, {"D1", false}, {"D2", false},
                        {"C2", false},       {"-0", true},  {"tail", false}};
  std::string file;
  // [first digit, just past the last digit) of each count.
  std::vector<std::pair<std::size_t, std::size_t>> digit_spans;
  for (const Line& line : lines) {
    if (line.is_count) {
      const std::size_t first = line.text.find_first_of("0123456789");
      const std::size_t past_last = line.text.find_last_of("0123456789") + 1;
      digit_spans.emplace_back(file.size() + first, file.size() + past_last);
    }
    file += line.text + "\r\n";
  }
  ASSERT_EQ(listing_of(file).size(), 5u);
  for (std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
    for (std::size_t at = 0; at <= file.size(); ++at) {
      SCOPED_TRACE("read error at " + std::to_string(at) + ", chunk " + std::to_string(chunk));
      // An error after a count's first digit fails that count, as a file cut
      // before the digits would.
      std::size_t cut = at;
      for (const auto& [first, past_last] : digit_spans) {
        if (at > first && at <= past_last) cut = first;
      }
      MemorySource failing(file, chunk, at);
      MemorySource cut_short(file.substr(0, cut), chunk);
      EXPECT_EQ(listing_of_source(failing), listing_of_source(cut_short));
    }
  }
}

// A stream that writes straight to the system, as a redirected standard
// output does: each write takes only part of a line, and the rest is
// finished, so a line is whole only if both steps do their part. From the
// `fail_from`th line on, a write fails.
class DirectSink final : public TextSink {
 public:
  explicit DirectSink(std::size_t fail_from = static_cast<std::size_t>(-1))
      : fail_from_(fail_from) {}

  bool write(const TextRun* runs, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i) through_write.append(runs[i].data, runs[i].size);
    return true;
  }

  DirectWrite direct_write() override {
    return {[](void* self, const char* data, std::size_t size) -> std::ptrdiff_t {
              auto& sink = *static_cast<DirectSink*>(self);
              if (sink.lines.size() >= sink.fail_from_) return -1;
              sink.lines.emplace_back(data, (size + 1) / 2);
              return static_cast<std::ptrdiff_t>((size + 1) / 2);
            },
            [](void* self, const char* data, std::size_t size, std::ptrdiff_t result) {
              auto& sink = *static_cast<DirectSink*>(self);
              if (result < 0) return false;
              sink.lines.back().append(data + result, size - static_cast<std::size_t>(result));
              return true;
            },
            this};
  }

  Lines lines;
  std::string through_write;

 private:
  std::size_t fail_from_;
};

// A school of many departments whose names are of every length a name line
// may have, some with a NUL, with CR LF and LF line ends, so that names
// stand across every place in the reader's blocks; and its listing, worked
// out from the names alone.
struct BigSchool {
  std::string file;
  Lines listing;
};

BigSchool big_school() {
  BigSchool school_file;
  constexpr int kDepartments = 9000;
  school_file.file = "S\r\n1\r\nC\r\n" + std::to_string(kDepartments) + "\r\n";
  school_file.listing = {school("S"), college("C")};
  for (int d = 0; d < kDepartments; ++d) {
    std::string name(static_cast<std::size_t>(d % 50), static_cast<char>('a' + d % 26));
    std::string shown = name;
    if (d % 97 == 5) {
      name[name.size() / 2] = '\0';
      shown = name.substr(0, name.size() / 2);
    }
    school_file.file += name + (d % 3 == 0 ? "\n" : "\r\n");
    school_file.listing.push_back(department(shown));
  }
  return school_file;
}

TEST(ListingTest, EveryNameIsListedWhereverItStandsInTheBlocksRead) {
  const BigSchool school_file = big_school();
  for (std::size_t chunk :
       {std::size_t{1000}, std::size_t{4096}, std::size_t{65537}, school_file.file.size()}) {
    SCOPED_TRACE(chunk);
    MemorySource source(school_file.file, chunk);
    EXPECT_EQ(listing_of_source(source), school_file.listing);
    MemorySource again(school_file.file, chunk);
    OrganisationReader reader(&again);
    DirectSink sink;
    TextOutput out(sink);
    print_listing(reader, out);
    EXPECT_EQ(sink.lines, school_file.listing);
    EXPECT_EQ(sink.through_write, "");
    EXPECT_FALSE(out.failed());
  }
}

TEST(ListingTest, AFailedDirectWriteEndsTheWalk) {
  const BigSchool school_file = big_school();
  for (std::size_t fail_from : {0u, 1u, 2u, 3u, 1500u}) {
    SCOPED_TRACE(fail_from);
    MemorySource source(school_file.file);
    OrganisationReader reader(&source);
    DirectSink sink(fail_from);
    TextOutput out(sink);
    print_listing(reader, out);
    EXPECT_EQ(sink.lines, Lines(school_file.listing.begin(),
                                school_file.listing.begin() + static_cast<long>(fail_from)));
    EXPECT_TRUE(out.failed());
  }
}

}  // namespace
}  // namespace orglist
