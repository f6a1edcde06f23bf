#include "cp950.h"

#include <gtest/gtest.h>

namespace orglist {
namespace {

TEST(Cp950Test, KnowsWhichPairsStandForACharacter) {
  const struct {
    unsigned char lead, trail;
    bool mapped;
  } cases[] = {
      {0xA4, 0x40, true},   // 一
      {0xBE, 0xC7, true},   // 學
      {0xF9, 0xD5, true},   // the last of the common characters
      {0xA1, 0x40, true},   // the full-width space
      {0x81, 0x40, false},  // before the first lead byte in use
      {0xA3, 0xFE, false},  // a gap after the symbols
      {0xFE, 0xFE, false},  // the very last pair
      {0xA3, 0xC0, false},  // a gap in the middle
      {0xA4, 0x20, false},  // not a trail byte at all
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp950::maps(c.lead, c.trail), c.mapped) << std::hex << int{c.lead} << int{c.trail};
  }
}

TEST(Cp950Test, GivesThePairForACharacter) {
  EXPECT_EQ(cp950::pair_for(U'一'), 0xA440);
  EXPECT_EQ(cp950::pair_for(U'學'), 0xBEC7);
  EXPECT_EQ(cp950::pair_for(U'\u3000'), 0xA140);  // ideographic space
  EXPECT_EQ(cp950::pair_for(U'学'), 0);           // simplified: not in Big5
  EXPECT_EQ(cp950::pair_for(U'\U0001F600'), 0);   // beyond the plane
  // Where two pairs stand for one character, one answer, and it reads back.
  const std::uint16_t pair = cp950::pair_for(U'\u5341');
  EXPECT_TRUE(pair == 0xA451 || pair == 0xA2CC);
  EXPECT_TRUE(cp950::maps(pair >> 8, pair & 0xFF));
}

}  // namespace
}  // namespace orglist
