/*
 * Checks write_decimal() on zero, both signs and both ends of the 64-bit range, comparing the text
 * it leaves right before `end`.
 */
#include "encoding/digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace orglist {
namespace {

TEST(DigitsTest, WritesAnyNumberInDecimalRightBeforeTheEnd) {
  const struct {
    std::int64_t number;
    std::string text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {-1, "-1"},
      {1234567890, "1234567890"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    char out[kMaxDecimalChars + 1];
    // The longest case fills all 20 characters, out[1] to out[20], so one character too many would
    // overwrite this mark.
    out[0] = '#';
    char* const end = out + sizeof out;
    char* const start = write_decimal(c.number, end);
    EXPECT_EQ(std::string(start, end), c.text);
    EXPECT_EQ(out[0], '#');
  }
}

}  // namespace
}  // namespace orglist
