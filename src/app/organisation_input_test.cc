#include "app/organisation_input.h"

#include <gtest/gtest.h>

#include <string>

#include "organisation/listing.h"
#include "output/text_output.h"
#include "testing/test_support.h"

namespace orglist {
namespace {

using testing::MemorySource;
using testing::RecordingSink;

const std::string kSchool = "\xBE\xC7\xAE\xD5\xA6\x57\xBA\xD9: ";  // 學校名稱:
const std::string kXueXiao = "\xBE\xC7\xAE\xD5";                   // 學校 in Big5

// What the listing of `file` shows, read as a run with no --input-encoding
// reads it, and what the file was found to be.
struct Listed {
  std::string out;
  FoundEncoding found = FoundEncoding::kBig5;
};
Listed list_by_default(const std::string& file, bool regular) {
  MemorySource raw(file, 7);
  raw.regular = regular;
  OrganisationInput input(raw, OrganisationSource().input_encoding);
  RecordingSink sink;
  TextOutput out(sink);
  print_listing(input.reader(), out);
  out.flush();
  Listed listed{sink.all()};
  if (input.converter() != nullptr) listed.found = input.converter()->found();
  return listed;
}

TEST(OrganisationInputTest, TheDefaultReadsAFileAsWhatItIs) {
  // 學校 in each encoding, then the count 0.
  const struct {
    const char* what;
    std::string file;
    FoundEncoding found;
    std::string school;  // as listed, in Big5
  } cases[] = {
      {"Big5", kXueXiao + "\r\n0\r\n", FoundEncoding::kBig5, kXueXiao},
      {"UTF-8", "\xE5\xAD\xB8\xE6\xA0\xA1\r\n0\r\n", FoundEncoding::kUtf8, kXueXiao},
      {"UTF-8 with a mark", "\xEF\xBB\xBF\xE5\xAD\xB8\xE6\xA0\xA1\r\n0\r\n",
       FoundEncoding::kUtf8WithMark, kXueXiao},
      {"UTF-16 LE",
       std::string("\xFF\xFE\x78\x5B\x21\x68\r\0\n\0"
                   "0\0\r\0\n\0",
                   16),
       FoundEncoding::kUtf16Le, kXueXiao},
      {"UTF-16 BE",
       std::string("\xFE\xFF\x5B\x78\x68\x21\0\r\0\n\0"
                   "0\0\r\0\n",
                   16),
       FoundEncoding::kUtf16Be, kXueXiao},
      {"ASCII only", "School\r\n0\r\n", FoundEncoding::kBig5, "School"},
      // 並並並並 in UTF-8 (E4 B8 A6 each) is Big5 as well: valid Big5 wins.
      {"text valid as both", "\xE4\xB8\xA6\xE4\xB8\xA6\xE4\xB8\xA6\xE4\xB8\xA6\r\n0\r\n",
       FoundEncoding::kBig5, "\xE4\xB8\xA6\xE4\xB8\xA6\xE4\xB8\xA6\xE4\xB8\xA6"},
      // Neither: Big5 that breaks the rules lists as it always did.
      {"neither", "\xA4\xFF\r\n0\r\n", FoundEncoding::kBig5, "\xA4\xFF"},
  };
  for (const auto& c : cases) {
    for (const bool regular : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (regular ? ", a file" : ", a pipe"));
      const Listed listed = list_by_default(c.file, regular);
      EXPECT_EQ(listed.out, kSchool + c.school + "\r\n");
      EXPECT_EQ(listed.found, c.found);
    }
  }
}

TEST(OrganisationInputTest, BigFiveWhenToldIsReadWithNothingInFront) {
  MemorySource raw("\xEF\xBB\xBFS\r\n0\r\n");
  const OrganisationInput input(raw, InputEncoding::kBig5);
  EXPECT_EQ(input.converter(), nullptr);
}

}  // namespace
}  // namespace orglist
