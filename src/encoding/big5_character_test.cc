#include "encoding/big5_character.h"

#include <gtest/gtest.h>

#include <string>

namespace orglist {
namespace {

TEST(Big5CharacterTest, JudgesTheCharacterAtTheFront) {
  const struct {
    std::string bytes;
    Big5Kind kind;
    std::size_t size;
    bool valid;  // what a Big5 file may hold
    bool shows;  // what tells Big5 from UTF-8
  } cases[] = {
      {"A\xA4", Big5Kind::kAscii, 1, true, true},
      {"\xA4\xA4", Big5Kind::kCharacter, 2, true, true},  // 中
      {"\xA4\x40", Big5Kind::kCharacter, 2, true, true},  // a low trail byte
      {"\xF9\xFE", Big5Kind::kCharacter, 2, true, true},  // the last of code page 950's own
      {"\xA3\xE1", Big5Kind::kCharacter, 2, true, true},  // the euro sign
      // A school's own characters; only those of 8140-A0FE, where UTF-8 text
      // falls, do not tell Big5.
      {"\xFA\x40", Big5Kind::kUserDefined, 2, true, true},   // U+E000
      {"\xC6\xA1", Big5Kind::kUserDefined, 2, true, true},   // U+F6B1
      {"\x81\x40", Big5Kind::kUserDefined, 2, true, false},  // U+EEB8
      {"\xA0\xFE", Big5Kind::kUserDefined, 2, true, false},  // the last of them
      {"\xA3\xFE", Big5Kind::kUnmapped, 2, false, false},    // Big5 shape, no character
      {"\xA4", Big5Kind::kShort, 1, false, false},           // its trail byte may follow
      {"\x80\xA4", Big5Kind::kInvalid, 1, false, false},     // no lead byte
      {"\xFF\xA4", Big5Kind::kInvalid, 1, false, false},     // no lead byte
      {"\xA4\x0A", Big5Kind::kInvalid, 1, false, false},     // a line end is no trail byte
      {"\xA4\x80", Big5Kind::kInvalid, 1, false, false},     // between the trail ranges
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
    const Big5Character found = big5_character(bytes, c.bytes.size());
    EXPECT_EQ(found.kind, c.kind);
    EXPECT_EQ(found.size, c.size);
    EXPECT_EQ(is_valid_big5(found.kind), c.valid);
    EXPECT_EQ(shows_big5(bytes, found.kind), c.shows);
  }
}

}  // namespace
}  // namespace orglist
