#include "organisation/count_syntax.h"

#include <gtest/gtest.h>

#include <string>

namespace orglist {
namespace {

// What a count line reads as, character by character, to the one scanner
// that the reader, the check and the fix share.
struct Scanned {
  bool any_digits;
  bool in_range;
  Count value;
  std::size_t taken;  // bytes that belong to the count
};

Scanned scan(const std::string& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  CountScanner scanner;
  std::size_t i = 0;
  for (std::size_t length = 0; i < text.size(); i += length) {
    if (!scanner.take(big5_text_count_char(bytes + i, text.size() - i, length))) break;
  }
  return {scanner.any_digits(), scanner.any_digits() && scanner.in_range(),
          scanner.any_digits() && scanner.in_range() ? scanner.value() : 0, i};
}

TEST(CountScannerTest, TakesBlanksASignAndDigitsAndStopsAtTheFirstOtherCharacter) {
  const struct {
    std::string text;
    Scanned want;
  } cases[] = {
      {"3", {true, true, 3, 1}},
      {" \t\v\f\r\n 12 units", {true, true, 12, 9}},
      {"-7", {true, true, -7, 2}},
      {"+0012", {true, true, 12, 5}},
      {"2147483647", {true, true, 2147483647, 10}},
      {"-2147483648", {true, true, -2147483647 - 1, 11}},
      {"2147483648", {true, false, 0, 10}},
      {"99999999999999999999999", {true, false, 0, 23}},
      {"+ 3", {false, false, 0, 1}},  // blanks stand before the sign only
      {"--3", {false, false, 0, 1}},
      {"x3", {false, false, 0, 0}},
      {"3-4", {true, true, 3, 1}},
      // Full-width: the ideographic space, signs and digits of Big5.
      {"\xA1\x40\xA2\xB2", {true, true, 3, 4}},
      {"\xA1\xD0\xA2\xB0\xA2\xAF", {true, true, -10, 6}},
      {"1\xA2\xB1", {true, true, 12, 3}},
      {"\xA4\x40", {false, false, 0, 0}},  // a Chinese numeral is no digit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Scanned got = scan(c.text);
    EXPECT_EQ(got.any_digits, c.want.any_digits);
    EXPECT_EQ(got.in_range, c.want.in_range);
    EXPECT_EQ(got.value, c.want.value);
    EXPECT_EQ(got.taken, c.want.taken);
  }
}

TEST(CountScannerTest, UnicodeFormsReadAsTheirBig5Pairs) {
  EXPECT_EQ(count_char_of(0x3000).part, CountChar::Part::kBlank);
  EXPECT_TRUE(count_char_of(0xFF0D).minus);
  EXPECT_EQ(count_char_of(0xFF19).digit, 9);
  EXPECT_TRUE(count_char_of(0xFF19).wide);
  EXPECT_EQ(count_char_of(0xFF1A).part, CountChar::Part::kOther);  // the colon after ９
  EXPECT_EQ(count_char_of(U'7').digit, 7);
  EXPECT_FALSE(count_char_of(U'7').wide);
}

TEST(CountScannerTest, AWideCountTellsTheTextAfterIt) {
  const struct {
    std::string text;
    bool is_count;
    Count value;
    bool text_after;
    bool apart;
  } cases[] = {
      {"\xA2\xB2", true, 3, false, false},
      {"\xA2\xB2\xA1\x40 ", true, 3, false, false},
      {"\xA2\xB2 \xAD\xD3", true, 3, true, true},  // ３ 個
      {"\xA2\xB2\xAD\xD3", true, 3, true, false},
      {"3 \xAD\xD3", false, 0, false, false},  // no full-width digit: the reader's own
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WideCount count;
    const bool is_count = read_wide_count(reinterpret_cast<const unsigned char*>(c.text.data()),
                                          c.text.size(), count);
    ASSERT_EQ(is_count, c.is_count);
    if (!is_count) continue;
    EXPECT_EQ(count.value, c.value);
    EXPECT_EQ(count.text_after, c.text_after);
    EXPECT_EQ(count.apart, c.apart);
  }
}

}  // namespace
}  // namespace orglist
