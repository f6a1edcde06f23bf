// Writes src/cp950_table.cc, the tables of code page 950 that the program
// carries: which Big5 pairs it maps, and the pair for each character it
// holds. They come from the C library's own converter, the one the program
// converts a terminal's text with, so that what the program reads and what
// it shows agree.
//
//   g++ -std=c++20 -O2 -o /tmp/make_cp950_table tools/make_cp950_table.cc
//   /tmp/make_cp950_table > src/cp950_table.cc
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace {

bool is_trail(int byte) { return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xFE); }

// The character that the pair stands for, or 0 if the converter has none.
std::uint32_t to_unicode(iconv_t converter, int lead, int trail) {
  char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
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
std::uint16_t from_unicode(iconv_t converter, std::uint32_t code) {
  char* from = reinterpret_cast<char*>(&code);
  std::size_t from_left = 4;
  unsigned char out[4] = {};
  char* to = reinterpret_cast<char*>(out);
  std::size_t to_left = sizeof out;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &from, &from_left, &to, &to_left) == static_cast<std::size_t>(-1)) return 0;
  if (sizeof out - to_left != 2) return 0;
  return static_cast<std::uint16_t>(out[0] << 8 | out[1]);
}

}  // namespace

int main() {
  const iconv_t decode = iconv_open("UTF-32LE", "CP950");
  const iconv_t encode = iconv_open("CP950", "UTF-32LE");
  if (decode == reinterpret_cast<iconv_t>(-1) || encode == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "no CP950 converter\n");
    return 1;
  }
  std::vector<bool> mapped;
  std::map<std::uint32_t, std::uint16_t> pairs;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (!is_trail(trail)) continue;
      const std::uint32_t code = to_unicode(decode, lead, trail);
      mapped.push_back(code != 0);
      if (code == 0 || code > 0xFFFF) continue;
      // Where two pairs stand for one character, the converter's own choice.
      const std::uint16_t pair = from_unicode(encode, code);
      if (pair != 0) pairs[code] = pair;
    }
  }
  std::printf(
      "// Code page 950 as the program carries it. Made by tools/make_cp950_table.cc;\n"
      "// do not edit.\n"
      "#include \"cp950.h\"\n\nnamespace orglist::cp950 {\n\n");
  std::printf("// One bit per pair, lead byte 0x81-0xFE by trail byte 0x40-0x7E, 0xA1-0xFE:\n");
  std::printf("// set where the pair stands for a character.\n");
  std::printf("const std::uint8_t kMapped[%zu] = {", (mapped.size() + 7) / 8);
  for (std::size_t i = 0; i < mapped.size(); i += 8) {
    unsigned byte = 0;
    for (std::size_t k = 0; k < 8 && i + k < mapped.size(); ++k) byte |= mapped[i + k] << k;
    std::printf("%s0x%02X,", i % 128 == 0 ? "\n    " : " ", byte);
  }
  std::printf("\n};\n\n");
  std::printf("// Each character of the Basic Multilingual Plane that code page 950 holds,\n");
  std::printf("// in order, and its pair.\n");
  std::printf("const Entry kFromUnicode[%zu] = {", pairs.size());
  std::size_t n = 0;
  for (const auto& [code, pair] : pairs) {
    std::printf("%s{0x%04X, 0x%04X},", n++ % 6 == 0 ? "\n    " : " ", code, pair);
  }
  std::printf("\n};\nconst std::size_t kFromUnicodeSize = %zu;\n\n}  // namespace orglist::cp950\n",
              pairs.size());
  return 0;
}
