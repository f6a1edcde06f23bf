#include "encoding/conversion_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orglist {
namespace {

// Serves `reads` in turn, each a read of the Big5 text in which a `?` that
// follows a `#` marker stands for a place (the marker is not served).
// Returns the record of them.
ConversionRecord serve(const std::vector<std::string>& reads) {
  ConversionRecord record;
  for (const std::string& read : reads) {
    record.begin_read();
    std::string served;
    for (std::size_t i = 0; i < read.size(); ++i) {
      if (read[i] == '#') {
        const auto byte = static_cast<unsigned char>(0xFF);
        record.note(served.size(), Unconvertible::Why::kMalformed, 0, &byte, 1);
        continue;
      }
      served += read[i];
    }
    record.end_read(reinterpret_cast<const unsigned char*>(served.data()), served.size());
  }
  return record;
}

TEST(ConversionRecordTest, PlacesStandWhereTheirLinesAndColumnsAre) {
  // Lines of many lengths, across the eight bytes at a time that a read
  // without a place is counted in, before and after the places.
  std::string lines;
  for (int length = 0; length < 40; ++length) lines += std::string(length, 'x') + "\n";
  const ConversionRecord record =
      serve({lines, "abc", "de#?f\nx\n", lines + "\r\n", "12345678#?\n", "\x1A#?"});
  ASSERT_EQ(record.count(), 2u);  // none after the 0x1A
  const auto places = record.kept();
  EXPECT_EQ(places[0].line, 41);
  EXPECT_EQ(places[0].column, 6);  // after "abc" and "de"
  EXPECT_EQ(places[1].line, 84);   // the CR LF ends line 83
  EXPECT_EQ(places[1].column, 9);
  EXPECT_EQ(record.origin_of_question_mark(41, 6), QuestionMarkOrigin::kConversion);
  EXPECT_EQ(record.origin_of_question_mark(41, 7), QuestionMarkOrigin::kFile);
}

}  // namespace
}  // namespace orglist
