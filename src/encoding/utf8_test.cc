/*
 * Checks the UTF-8 decoder, the encoder and the cutting rule against bytes and results written out
 * by hand. One test decodes good, broken and cut-off sequences, the next writes characters and
 * reads them back through the same decoder, and the last cuts one mixed text at each possible
 * length. A trace or message names the case that failed.
 */
#include "encoding/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace orglist {
namespace {

TEST(Utf8Test, DecodesWellFormedCharactersOnly) {
  using Status = Decoded::Status;
  // `size` is how many bytes the decoder must use up. E5 AD before a line end gives 2, which
  // leaves the line end for the next call; E0 80 AF gives 1, as 80 is below the A0 that must at
  // least follow E0.
  const struct {
    const char* what;
    std::string bytes;
    Status status;
    std::size_t size;
    char32_t code;
  } cases[] = {
      {"ASCII", "A", Status::kCharacter, 1, U'A'},
      {"two bytes", "\xC3\xA9", Status::kCharacter, 2, U'\u00E9'},
      {"three bytes", "\xE5\xAD\xB8", Status::kCharacter, 3, U'\u5B78'},
      {"four bytes", "\xF0\x9F\x98\x80", Status::kCharacter, 4, U'\U0001F600'},
      {"the last code", "\xF4\x8F\xBF\xBF", Status::kCharacter, 4, U'\U0010FFFF'},
      {"a continuation byte alone", "\x80", Status::kMalformed, 1, 0},
      {"an overlong two-byte form", "\xC0\xAF", Status::kMalformed, 1, 0},
      {"an overlong three-byte form", "\xE0\x80\xAF", Status::kMalformed, 1, 0},
      {"an overlong four-byte form", "\xF0\x80\x80\xAF", Status::kMalformed, 1, 0},
      {"a surrogate", "\xED\xA0\x80", Status::kMalformed, 1, 0},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", Status::kMalformed, 1, 0},
      {"no lead byte past F4", "\xF5\x80\x80\x80", Status::kMalformed, 1, 0},
      {"a line end where a continuation is due", "\xE5\xAD\n", Status::kMalformed, 2, 0},
      {"cut short", "\xE5\xAD", Status::kShort, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded d =
        decode_utf8(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(d.status, c.status);
    EXPECT_EQ(d.size, c.size);
    if (c.status == Status::kCharacter) {
      EXPECT_EQ(d.code, c.code);
    }
  }
}

// Each length's first and last character, written and read back.
TEST(Utf8Test, WritesEachCharacterInTheShortestForm) {
  const struct {
    char32_t code;
    std::string bytes;
  } cases[] = {
      {0x00, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x570B, "\xE5\x9C\x8B"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.code));
    char out[4];
    const std::size_t size = encode_utf8(c.code, out);
    EXPECT_EQ(std::string(out, size), c.bytes);
    const Decoded back = decode_utf8(reinterpret_cast<const unsigned char*>(out), size);
    EXPECT_EQ(back.status, Decoded::Status::kCharacter);
    EXPECT_EQ(back.code, c.code);
  }
}

TEST(Utf8Test, IsCutOnlyBetweenCharacters) {
  const std::string text = "a\xE5\xAD\xB8\xF0\x9F\x98\x80";  // a, 學, 😀
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  // Indexed by `room`. The characters start at bytes 0, 1 and 4, so a room of 3 backs up over two
  // continuation bytes to 1, a room of 7 over three to 4, and 8 takes the whole text.
  const std::size_t fronts[] = {0, 1, 1, 1, 4, 4, 4, 4, 8};
  for (std::size_t room = 0; room <= text.size(); ++room) {
    EXPECT_EQ(utf8_front(bytes, text.size(), room), fronts[room]) << room;
  }
}

}  // namespace
}  // namespace orglist
