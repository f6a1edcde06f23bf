// Writes src/encoding/cp950_table.h and .cc: code page 950 as Windows
// converts it, the table the program reads, lists and shows Big5 with on
// every system. The header holds the table's layout, which is written here
// and nowhere else; the source holds the data.
//
// How the table is made: the C library's CP950 converter gives the character
// of each pair and, where two pairs stand for one character, which pair that
// character is written as. Windows' code page 950 differs from it in two
// documented ways, both applied here:
//   - the user-defined area (EUDC): Windows maps each pair of it, in order, to
//     a character of the private use area; the C library maps only C6A1-C8FE
//     (to U+F6B1-U+F848, as Windows does) and none of the rest;
//   - four box-drawing characters that two pairs each stand for are written
//     as the F9 pair by Windows and as the A2 pair by the C library.
// The result was compared pair by pair and character by character with
// MultiByteToWideChar and WideCharToMultiByte (code page 950, no best fit)
// of a Windows program run under Wine: the same 19,720 pairs and 19,710
// characters. The unit tests compare the committed table with the C
// library's converter again, knowing these differences.
//
//   g++ -std=c++20 -O2 -o /tmp/make_cp950_table tools/make_cp950_table.cc
//   /tmp/make_cp950_table src/encoding
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// The layout: lead bytes kFirstLead-kLastLead, each with the trail bytes of
// two ranges, low then high; pairs in that order, lead by lead.
constexpr int kFirstLead = 0x81;
constexpr int kLastLead = 0xFE;
constexpr int kLowTrailFirst = 0x40;
constexpr int kLowTrailLast = 0x7E;
constexpr int kHighTrailFirst = 0xA1;
constexpr int kHighTrailLast = 0xFE;
constexpr int kTrailsPerLead =
    (kLowTrailLast - kLowTrailFirst + 1) + (kHighTrailLast - kHighTrailFirst + 1);
constexpr int kPairCount = (kLastLead - kFirstLead + 1) * kTrailsPerLead;

int pair_index(int lead, int trail) {
  const int column = trail <= kLowTrailLast
                         ? trail - kLowTrailFirst
                         : (kLowTrailLast - kLowTrailFirst + 1) + trail - kHighTrailFirst;
  return (lead - kFirstLead) * kTrailsPerLead + column;
}

int pair_at(int index) {
  const int lead = kFirstLead + index / kTrailsPerLead;
  const int column = index % kTrailsPerLead;
  const int low = kLowTrailLast - kLowTrailFirst + 1;
  const int trail = column < low ? kLowTrailFirst + column : kHighTrailFirst + column - low;
  return lead << 8 | trail;
}

// Windows' user-defined areas: the pairs from `first` to `last`, in table
// order, stand for the private use characters from `first_code` on.
struct UserDefinedArea {
  int first, last;
  std::uint32_t first_code;
};
constexpr UserDefinedArea kUserDefinedAreas[] = {
    {0xFA40, 0xFEFE, 0xE000},  // U+E000-U+E310
    {0x8E40, 0xA0FE, 0xE311},  // U+E311-U+EEB7
    {0x8140, 0x8DFE, 0xEEB8},  // U+EEB8-U+F6B0
    {0xC6A1, 0xC8FE, 0xF6B1},  // U+F6B1-U+F848, the C library's too
};

// Where two pairs stand for one character, the pair Windows writes.
struct Preferred {
  std::uint32_t code;
  int pair;
};
constexpr Preferred kWindowsPreferred[] = {
    {0x2550, 0xF9F9},
    {0x255E, 0xF9E9},
    {0x2561, 0xF9EB},
    {0x256A, 0xF9EA},
};

// The character that the pair stands for, or 0 if the converter has none.
std::uint32_t to_unicode(iconv_t converter, int pair) {
  char in[2] = {static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF)};
  std::uint32_t out[4] = {};
  char* from = in;
  std::size_t from_left = 2;
  char* to = reinterpret_cast<char*>(out);
  std::size_t to_left = sizeof out;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &from, &from_left, &to, &to_left) == static_cast<std::size_t>(-1)) return 0;
  return sizeof out - to_left == 4 ? out[0] : 0;
}

// The pair that the converter writes for `code`, or 0.
int from_unicode(iconv_t converter, std::uint32_t code) {
  char* from = reinterpret_cast<char*>(&code);
  std::size_t from_left = 4;
  unsigned char out[4] = {};
  char* to = reinterpret_cast<char*>(out);
  std::size_t to_left = sizeof out;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &from, &from_left, &to, &to_left) == static_cast<std::size_t>(-1)) return 0;
  if (sizeof out - to_left != 2) return 0;
  return out[0] << 8 | out[1];
}

bool fail(const char* what, unsigned a, unsigned b) {
  std::fprintf(stderr, "make_cp950_table: %s (%04X %04X)\n", what, a, b);
  return false;
}

// Fills `codes` (the character of each pair, 0 for none) and `pairs` (the
// pair written for each character).
bool make(std::vector<std::uint32_t>& codes, std::map<std::uint32_t, int>& pairs) {
  const iconv_t decode = iconv_open("UTF-32LE", "CP950");
  const iconv_t encode = iconv_open("CP950", "UTF-32LE");
  if (decode == reinterpret_cast<iconv_t>(-1) || encode == reinterpret_cast<iconv_t>(-1)) {
    return fail("no CP950 converter in the C library", 0, 0);
  }
  codes.assign(kPairCount, 0);
  for (int index = 0; index < kPairCount; ++index) {
    const std::uint32_t code = to_unicode(decode, pair_at(index));
    if (code > 0xFFFF) return fail("a pair beyond the Basic Multilingual Plane", pair_at(index), 0);
    codes[index] = code;
  }
  for (const UserDefinedArea& area : kUserDefinedAreas) {
    std::uint32_t code = area.first_code;
    for (int index = pair_index(area.first >> 8, area.first & 0xFF);
         index <= pair_index(area.last >> 8, area.last & 0xFF); ++index, ++code) {
      if (codes[index] != 0 && codes[index] != code) {
        return fail("the C library maps a user-defined pair otherwise", pair_at(index), code);
      }
      codes[index] = code;
    }
  }
  for (int index = 0; index < kPairCount; ++index) {
    const std::uint32_t code = codes[index];
    if (code == 0 || pairs.count(code) != 0) continue;
    const int pair = code >= 0xE000 && code <= 0xF8FF ? pair_at(index) : from_unicode(encode, code);
    if (pair == 0 || codes[pair_index(pair >> 8, pair & 0xFF)] != code) {
      return fail("the C library writes a character as another", code, pair);
    }
    pairs[code] = pair;
  }
  for (const Preferred& preferred : kWindowsPreferred) {
    if (codes[pair_index(preferred.pair >> 8, preferred.pair & 0xFF)] != preferred.code) {
      return fail("a preferred pair stands for another character", preferred.code, preferred.pair);
    }
    pairs[preferred.code] = preferred.pair;
  }
  iconv_close(decode);
  iconv_close(encode);
  return true;
}

bool write_header(const std::string& path, std::size_t characters) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return fail("cannot write the header", 0, 0);
  std::fprintf(out,
               "// Code page 950 as the program carries it: the layout of its tables.\n"
               "// Made by tools/make_cp950_table.cc, which says how; do not edit.\n"
               "#ifndef ORGLIST_ENCODING_CP950_TABLE_H_\n"
               "#define ORGLIST_ENCODING_CP950_TABLE_H_\n\n"
               "#include <cstddef>\n"
               "#include <cstdint>\n\n"
               "namespace orglist::cp950 {\n\n"
               "// Pairs are held lead byte by lead byte, each lead byte's trail bytes in\n"
               "// order: the low range, then the high range.\n"
               "inline constexpr unsigned kFirstLead = 0x%02X;\n"
               "inline constexpr unsigned kLastLead = 0x%02X;\n"
               "inline constexpr unsigned kLowTrailFirst = 0x%02X;\n"
               "inline constexpr unsigned kLowTrailLast = 0x%02X;\n"
               "inline constexpr unsigned kHighTrailFirst = 0x%02X;\n"
               "inline constexpr unsigned kHighTrailLast = 0x%02X;\n"
               "inline constexpr std::size_t kTrailsPerLead = %d;\n"
               "inline constexpr std::size_t kToUnicodeSize = %d;\n"
               "inline constexpr std::size_t kFromUnicodeSize = %zu;\n\n"
               "// The place in kToUnicode of the pair `lead` `trail`, which must be of\n"
               "// Big5 shape.\n"
               "constexpr std::size_t pair_index(unsigned char lead, unsigned char trail) {\n"
               "  const std::size_t column = trail <= kLowTrailLast\n"
               "                                 ? trail - kLowTrailFirst\n"
               "                                 : (kLowTrailLast - kLowTrailFirst + 1) + trail"
               " - kHighTrailFirst;\n"
               "  return (lead - kFirstLead) * kTrailsPerLead + column;\n"
               "}\n\n"
               "struct Entry {\n"
               "  std::uint16_t code;  // a character of the Basic Multilingual Plane\n"
               "  std::uint16_t pair;  // its Big5 bytes, lead byte high\n"
               "};\n\n"
               "// The character of each pair, by pair_index; 0 where the pair stands for\n"
               "// none.\n"
               "extern const std::uint16_t kToUnicode[kToUnicodeSize];\n\n"
               "// Each character that code page 950 holds, in order, and the pair it is\n"
               "// written as.\n"
               "extern const Entry kFromUnicode[kFromUnicodeSize];\n\n"
               "}  // namespace orglist::cp950\n\n"
               "#endif  // ORGLIST_ENCODING_CP950_TABLE_H_\n",
               kFirstLead, kLastLead, kLowTrailFirst, kLowTrailLast, kHighTrailFirst,
               kHighTrailLast, kTrailsPerLead, kPairCount, characters);
  return std::fclose(out) == 0;
}

bool write_source(const std::string& path, const std::vector<std::uint32_t>& codes,
                  const std::map<std::uint32_t, int>& pairs) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return fail("cannot write the table", 0, 0);
  std::fprintf(out,
               "// Code page 950 as the program carries it. Made by tools/make_cp950_table.cc,\n"
               "// which says how; do not edit.\n"
               "#include \"encoding/cp950_table.h\"\n\n"
               "namespace orglist::cp950 {\n\n"
               "const std::uint16_t kToUnicode[kToUnicodeSize] = {");
  for (int index = 0; index < kPairCount; ++index) {
    std::fprintf(out, "%s0x%04X,", index % 12 == 0 ? "\n    " : " ", codes[index]);
  }
  std::fprintf(out, "\n};\n\nconst Entry kFromUnicode[kFromUnicodeSize] = {");
  std::size_t n = 0;
  for (const auto& [code, pair] : pairs) {
    std::fprintf(out, "%s{0x%04X, 0x%04X},", n++ % 5 == 0 ? "\n    " : " ", code, pair);
  }
  std::fprintf(out, "\n};\n\n}  // namespace orglist::cp950\n");
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_cp950_table FOLDER (src)\n");
    return 2;
  }
  std::vector<std::uint32_t> codes;
  std::map<std::uint32_t, int> pairs;
  if (!make(codes, pairs)) return 1;
  const std::string folder = argv[1];
  if (!write_header(folder + "/cp950_table.h", pairs.size())) return 1;
  if (!write_source(folder + "/cp950_table.cc", codes, pairs)) return 1;
  return 0;
}
