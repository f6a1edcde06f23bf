#include "encoding/cp950.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "encoding/big5.h"

namespace orglist {
namespace {

std::string hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

TEST(Cp950Test, KnowsWhichPairsStandForACharacter) {
  const struct {
    unsigned char lead, trail;
    char16_t character;  // 0: none
  } cases[] = {
      {0xA4, 0x40, u'一'},
      {0xBE, 0xC7, u'學'},
      {0xF9, 0xD5, u'\u9F98'},  // the last of the common characters
      {0xA1, 0x40, u'\u3000'},  // the full-width space
      {0xF9, 0xF9, u'\u2550'},  // a box-drawing character that A2A4 stands for too
      {0xA3, 0xE1, u'\u20AC'},  // the euro sign
      // The user-defined area, as Windows maps it: in order, from U+E000.
      {0xFA, 0x40, u'\uE000'},
      {0xFE, 0xFE, u'\uE310'},
      {0x8E, 0x40, u'\uE311'},
      {0xA0, 0xFE, u'\uEEB7'},
      {0x81, 0x40, u'\uEEB8'},
      {0x8D, 0xFE, u'\uF6B0'},
      {0xC6, 0xA1, u'\uF6B1'},
      {0xC8, 0xFE, u'\uF848'},
      {0xA3, 0xC0, 0},  // a gap after the symbols
      {0xA3, 0xFE, 0},
      {0xA4, 0x20, 0},  // not a trail byte at all
      {0x80, 0x40, 0},  // not a lead byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(hex(c.lead << 8 | c.trail));
    EXPECT_EQ(cp950::character_of(c.lead, c.trail), c.character);
    EXPECT_EQ(cp950::maps(c.lead, c.trail), c.character != 0);
  }
}

TEST(Cp950Test, GivesThePairForACharacter) {
  const struct {
    char32_t code;
    std::uint16_t pair;
  } cases[] = {
      {U'一', 0xA440},     {U'學', 0xBEC7}, {U'\u3000', 0xA140},  // ideographic space
      {U'\uE000', 0xFA40},  // the first user-defined character
      {U'\uF848', 0xC8FE},  // the last
      {U'\u2550', 0xF9F9},  // two pairs: the one Windows writes
      {U'\u256D', 0xA27E},  // two pairs: the one Windows writes
      {U'\u5341', 0xA451},  // two pairs
      {U'学', 0},           // simplified: not in Big5
      {U'\uF849', 0},       // private use past the user-defined area
      {U'\U0001F600', 0},   // beyond the plane
      {U'\U0001E000', 0},   // beyond the plane, the same low bits as U+E000
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp950::pair_for(c.code), c.pair) << hex(static_cast<unsigned>(c.code));
  }
}

TEST(Cp950Test, DecodesOneCharacterAsItIsShown) {
  const struct {
    std::string bytes;
    char16_t code;
    std::size_t size;
  } cases[] = {
      {"A", u'A', 1},
      {"\x80", u'\u0080', 1},  // a byte of its own in code page 950
      {"\xBE\xC7", u'學', 2},
      {"\xFA\x40", u'\uE000', 2},  // user-defined
      {"\xA3\xC0", u'\uFFFD', 2},  // not mapped: one replacement, the pair taken
      {"\xA4\n", u'\uFFFD', 1},    // a lone lead byte: replaced alone
      {"\xA4", u'\uFFFD', 1},      // cut at the end
      {"\xFF\x40", u'\uFFFD', 1},  // not a lead byte
  };
  for (const auto& c : cases) {
    const cp950::Character d =
        cp950::decode(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(d.code, c.code) << c.bytes;
    EXPECT_EQ(d.size, c.size) << c.bytes;
  }
}

// The layout that the generator wrote is Big5's shape, and pair_index walks
// the table in order.
TEST(Cp950TableTest, LayoutIsBig5sShape) {
  std::size_t next = 0;
  for (unsigned lead = 0; lead <= 0xFF; ++lead) {
    EXPECT_EQ(lead >= cp950::kFirstLead && lead <= cp950::kLastLead, is_big5_lead(lead)) << lead;
    if (!is_big5_lead(lead)) continue;
    for (unsigned trail = 0; trail <= 0xFF; ++trail) {
      if (!is_big5_trail(trail)) continue;
      ASSERT_EQ(cp950::pair_index(lead, trail), next++) << hex(lead << 8 | trail);
    }
  }
  EXPECT_EQ(next, cp950::kToUnicodeSize);
}

// Big5 -> Unicode -> Big5: every entry of the reverse table names a pair that
// stands for its character, the entries are in order so that every one is
// found, and every character a pair stands for has its entry.
TEST(Cp950TableTest, EveryReverseEntryRoundTrips) {
  std::set<char16_t> characters;
  for (std::size_t i = 0; i < cp950::kToUnicodeSize; ++i) {
    if (cp950::kToUnicode[i] != 0) characters.insert(cp950::kToUnicode[i]);
  }
  EXPECT_EQ(characters.size(), cp950::kFromUnicodeSize);
  for (std::size_t i = 0; i < cp950::kFromUnicodeSize; ++i) {
    const cp950::Entry& e = cp950::kFromUnicode[i];
    SCOPED_TRACE(hex(e.code) + " " + hex(e.pair));
    if (i > 0) {
      EXPECT_LT(cp950::kFromUnicode[i - 1].code, e.code);
    }
    EXPECT_EQ(cp950::character_of(e.pair >> 8, e.pair & 0xFF), e.code);
    EXPECT_EQ(cp950::pair_for(e.code), e.pair);
    EXPECT_EQ(characters.count(e.code), 1u);
  }
}

// What the C library's CP950 converter does with a pair or a character.
class CLibraryCp950 {
 public:
  CLibraryCp950()
      : decode_(iconv_open("UTF-32LE", "CP950")), encode_(iconv_open("CP950", "UTF-32LE")) {}
  ~CLibraryCp950() {
    if (present()) {
      iconv_close(decode_);
      iconv_close(encode_);
    }
  }
  bool present() const { return decode_ != kNone && encode_ != kNone; }

  char32_t character_of(unsigned lead, unsigned trail) {
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    char32_t out[2] = {};
    return convert(decode_, in, 2, reinterpret_cast<char*>(out), sizeof out) == 4 ? out[0] : 0;
  }

  std::uint16_t pair_for(char32_t code) {
    unsigned char out[4] = {};
    const std::size_t n = convert(encode_, reinterpret_cast<char*>(&code), 4,
                                  reinterpret_cast<char*>(out), sizeof out);
    return n == 2 ? static_cast<std::uint16_t>(out[0] << 8 | out[1]) : 0;
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

  static std::size_t convert(iconv_t converter, char* in, std::size_t size, char* out,
                             std::size_t room) {
    std::size_t out_left = room;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &in, &size, &out, &out_left) == static_cast<std::size_t>(-1)) return 0;
    return room - out_left;
  }

  iconv_t decode_;
  iconv_t encode_;
};

// Where Windows' code page 950 and the C library's CP950 part, as the
// generator documents: the user-defined pairs the C library leaves unmapped,
// each in order from its first private use character, and four box-drawing
// characters that Windows writes as their F9 pair.
struct UserDefinedArea {
  unsigned first, last;
  char16_t first_code;
};
constexpr UserDefinedArea kOnlyWindowsMaps[] = {
    {0xFA40, 0xFEFE, 0xE000},
    {0x8E40, 0xA0FE, 0xE311},
    {0x8140, 0x8DFE, 0xEEB8},
};
constexpr struct {
  char16_t code;
  std::uint16_t pair;
} kWindowsWrites[] = {{0x2550, 0xF9F9}, {0x255E, 0xF9E9}, {0x2561, 0xF9EB}, {0x256A, 0xF9EA}};

// The table made again from the C library, where it has CP950: every pair
// and every character of the plane agree with it but for the documented
// differences, and those are as Windows has them.
TEST(Cp950TableTest, AgreesWithTheCLibraryButForWindowsDocumentedDifferences) {
  CLibraryCp950 c_library;
  if (!c_library.present()) GTEST_SKIP() << "no CP950 conversion here";
  std::map<char32_t, std::uint16_t> only_windows;  // character -> pair
  for (unsigned lead = cp950::kFirstLead; lead <= cp950::kLastLead; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (!is_big5_trail(trail)) continue;
      const unsigned pair = lead << 8 | trail;
      SCOPED_TRACE(hex(pair));
      char32_t expected = c_library.character_of(lead, trail);
      for (const UserDefinedArea& area : kOnlyWindowsMaps) {
        if (pair < area.first || pair > area.last) continue;
        EXPECT_EQ(expected, 0u) << "the C library maps a pair that only Windows should";
        expected = area.first_code + (cp950::pair_index(lead, trail) -
                                      cp950::pair_index(area.first >> 8, area.first & 0xFF));
        only_windows[expected] = static_cast<std::uint16_t>(pair);
      }
      EXPECT_EQ(cp950::character_of(lead, trail), expected);
    }
  }
  EXPECT_EQ(only_windows.size(), 5809u);
  for (char32_t code = 0x80; code <= 0xFFFF; ++code) {
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    SCOPED_TRACE(hex(code));
    std::uint16_t expected = c_library.pair_for(code);
    for (const auto& w : kWindowsWrites) {
      if (w.code == code) expected = w.pair;
    }
    if (const auto found = only_windows.find(code); found != only_windows.end()) {
      EXPECT_EQ(expected, 0u) << "the C library writes a character that only Windows should";
      expected = found->second;
    }
    EXPECT_EQ(cp950::pair_for(code), expected);
  }
}

}  // namespace
}  // namespace orglist
