#include "encoding/input_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/exit_status.h"
#include "app/listing_run.h"
#include "app/organisation_input.h"
#include "app/program.h"
#include "encoding/cp950.h"
#include "encoding/utf8.h"
#include "organisation/listing.h"
#include "organisation/organisation_reader.h"
#include "organisation/text_reader.h"
#include "testing/test_support.h"

namespace orglist {
namespace {

using testing::FakePlatform;
using testing::MemorySource;
using testing::RecordingSink;
using Why = Unconvertible::Why;

// The test's own encoders, so that what the source converts is not made by
// the code under test.
std::string utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string utf16_unit(char32_t unit, bool big_endian) {
  const char high = static_cast<char>(unit >> 8);
  const char low = static_cast<char>(unit & 0xFF);
  return big_endian ? std::string{high, low} : std::string{low, high};
}

std::string utf16(std::u32string_view text, bool big_endian) {
  std::string out;
  for (const char32_t c : text) {
    if (c < 0x10000) {
      out += utf16_unit(c, big_endian);
    } else {
      out += utf16_unit(0xD800 + ((c - 0x10000) >> 10), big_endian);
      out += utf16_unit(0xDC00 + ((c - 0x10000) & 0x3FF), big_endian);
    }
  }
  return out;
}

const std::string kUtf8Mark = "\xEF\xBB\xBF";
constexpr char kQuestion = '?';
const std::string kLeMark = "\xFF\xFE";
const std::string kBeMark = "\xFE\xFF";
std::string utf16le(std::u32string_view text) { return utf16(text, false); }
std::string utf16be(std::u32string_view text) { return utf16(text, true); }

// Big5 bytes of the characters the cases use, spelled out.
const std::string kXue = "\xBE\xC7";             // 學
const std::string kXiao = "\xAE\xD5";            // 校
const std::string kGuoLi = "\xB0\xEA\xA5\xDF";   // 國立
const std::string kTaipei = "\xA5\x78\xA5\x5F";  // 台北

struct Place {
  Why why;
  long line;
  long column;
  char32_t code;
  std::string bytes;

  bool operator==(const Place&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Place& p) {
  out << (p.why == Why::kLacking ? "lacking" : "malformed") << " line " << p.line << " column "
      << p.column << " U+" << std::hex << static_cast<unsigned long>(p.code) << " bytes";
  for (const unsigned char b : p.bytes) out << ' ' << static_cast<int>(b);
  return out << std::dec;
}

std::vector<Place> places_of(const ConvertingSource& source) {
  std::vector<Place> places;
  for (const Unconvertible& u : source.unconvertible()) {
    places.push_back({u.why, u.line, u.column, u.code,
                      std::string(reinterpret_cast<const char*>(u.bytes.data()), u.size)});
  }
  return places;
}

struct Served {
  std::string bytes;
  bool failed = false;
};

// Reads `source` to its end in reads of `capacity`, checking each against
// ByteSource's contract.
Served serve_all(ByteSource& source, std::size_t capacity) {
  Served served;
  std::vector<unsigned char> buffer(capacity);
  for (int reads = 0; reads < 1'000'000; ++reads) {
    const std::ptrdiff_t n = source.read(buffer.data(), capacity);
    EXPECT_LE(n, static_cast<std::ptrdiff_t>(capacity));
    if (n == 0) return served;
    if (n < 0) {
      served.failed = true;
      // A failure stays a failure.
      EXPECT_EQ(source.read(buffer.data(), capacity), -1);
      return served;
    }
    served.bytes.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
  }
  ADD_FAILURE() << "the source never ended";
  return served;
}

// The chunk sizes a file is served in: every split of a character of up to
// four bytes, plus a seam between two reads in every place of a short case.
constexpr std::size_t kChunks[] = {1, 2, 3, 4, 5, 6, 7, 4096};
// Reads of one byte leave the second byte of a pair for the next read.
constexpr std::size_t kCapacities[] = {1, 2, 3, 65536};

struct ConversionCase {
  const char* name;
  InputEncoding encoding;
  std::string file;
  std::string big5;
  std::vector<Place> places;
  FoundEncoding found;
};

void expect_conversion(const ConversionCase& c) {
  for (const std::size_t chunk : kChunks) {
    for (const std::size_t capacity : kCapacities) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk) + ", capacity " +
                   std::to_string(capacity));
      MemorySource raw(c.file, chunk);
      ConvertingSource source(raw, c.encoding);
      const Served served = serve_all(source, capacity);
      EXPECT_EQ(served.bytes, c.big5);
      EXPECT_FALSE(served.failed);
      EXPECT_EQ(places_of(source), c.places);
      EXPECT_EQ(source.unconvertible_count(), c.places.size());
      EXPECT_EQ(source.found(), c.found);
      EXPECT_FALSE(source.stray_utf8_mark());
    }
  }
}

TEST(ConvertingSourceTest, ServesBig5ForEachEncoding) {
  const ConversionCase cases[] = {
      {"UTF-8",
       InputEncoding::kUtf8,
       utf8(U"學校\r\n1\nA b\n"),
       kXue + kXiao + "\r\n1\nA b\n",
       {},
       FoundEncoding::kUtf8},
      {"UTF-8 with a mark",
       InputEncoding::kUtf8,
       kUtf8Mark + utf8(U"學校\n"),
       kXue + kXiao + "\n",
       {},
       FoundEncoding::kUtf8WithMark},
      {"UTF-8 with the mark only",
       InputEncoding::kUtf8,
       kUtf8Mark,
       "",
       {},
       FoundEncoding::kUtf8WithMark},
      {"UTF-8 empty", InputEncoding::kUtf8, "", "", {}, FoundEncoding::kUtf8},
      {"a mark later is a character Big5 lacks",
       InputEncoding::kUtf8,
       "A" + kUtf8Mark,
       "A?",
       {{Why::kLacking, 1, 2, 0xFEFF, kUtf8Mark}},
       FoundEncoding::kUtf8},
      {"two-byte UTF-8",
       InputEncoding::kUtf8,
       utf8(U"\u00A7"),
       "\xA1\xB1",
       {},
       FoundEncoding::kUtf8},
      {"UTF-16 LE with CR LF",
       InputEncoding::kUtf16,
       kLeMark + utf16le(U"學\r\n校\r\n"),
       kXue + "\r\n" + kXiao + "\r\n",
       {},
       FoundEncoding::kUtf16Le},
      {"UTF-16 BE with CR LF",
       InputEncoding::kUtf16,
       kBeMark + utf16be(U"學\r\n校\rx\n"),
       kXue + "\r\n" + kXiao + "\rx\n",
       {},
       FoundEncoding::kUtf16Be},
      {"UTF-16 without a mark is little-endian",
       InputEncoding::kUtf16,
       utf16le(U"學\n"),
       kXue + "\n",
       {},
       FoundEncoding::kUtf16Le},
      {"0x1A and NUL pass as themselves",
       InputEncoding::kUtf8,
       utf8(U"學") + std::string("\x1A\0", 2) + utf8(U"校"),
       kXue + std::string("\x1A\0", 2) + kXiao,
       {},
       FoundEncoding::kUtf8},
      {"0x1A in UTF-16",
       InputEncoding::kUtf16,
       kLeMark + utf16le(U"學\x1A校"),
       kXue + "\x1A" + kXiao,
       {},
       FoundEncoding::kUtf16Le},
      {"nothing after a 0x1A is recorded",
       InputEncoding::kUtf8,
       utf8(U"A\x1A学\n") + "\xFF",
       "A\x1A?\n?",
       {},
       FoundEncoding::kUtf8},
      {"lacking characters, by line and column",
       InputEncoding::kUtf8,
       utf8(U"國立\r\n学校\n1\n校学\n"),
       kGuoLi + "\r\n?" + kXiao + "\n1\n" + kXiao + "?\n",
       {{Why::kLacking, 2, 1, U'学', "\xE5\xAD\xA6"}, {Why::kLacking, 4, 3, U'学', "\xE5\xAD\xA6"}},
       FoundEncoding::kUtf8},
      {"a character beyond the plane",
       InputEncoding::kUtf8,
       utf8(U"a\U0001F600b"),
       "a?b",
       {{Why::kLacking, 1, 2, 0x1F600, "\xF0\x9F\x98\x80"}},
       FoundEncoding::kUtf8},
      {"a character beyond the plane in UTF-16",
       InputEncoding::kUtf16,
       kBeMark + utf16be(U"a\U0001F600b"),
       "a?b",
       {{Why::kLacking, 1, 2, 0x1F600, std::string("\xD8\x3D\xDE\x00", 4)}},
       FoundEncoding::kUtf16Be},
      {"a control character of the upper half",
       InputEncoding::kUtf8,
       utf8(U"\u0085"),
       "?",
       {{Why::kLacking, 1, 1, 0x85, "\xC2\x85"}},
       FoundEncoding::kUtf8},
      {"a byte that starts nothing",
       InputEncoding::kUtf8,
       "a\x80"
       "b\xFF",
       "a?b?",
       {{Why::kMalformed, 1, 2, 0, "\x80"}, {Why::kMalformed, 1, 4, 0, "\xFF"}},
       FoundEncoding::kUtf8},
      {"a sequence cut by a line end keeps the line end",
       InputEncoding::kUtf8,
       "\xE5\xAD\n" + utf8(U"學"),
       "?\n" + kXue,
       {{Why::kMalformed, 1, 1, 0, "\xE5\xAD"}},
       FoundEncoding::kUtf8},
      {"a longer form than needed",
       InputEncoding::kUtf8,
       "\xC0\xAF\xE0\x80\xAF\xF0\x8F\xBF\xBF",
       "?????????",
       {{Why::kMalformed, 1, 1, 0, "\xC0"},
        {Why::kMalformed, 1, 2, 0, "\xAF"},
        {Why::kMalformed, 1, 3, 0, "\xE0"},
        {Why::kMalformed, 1, 4, 0, "\x80"},
        {Why::kMalformed, 1, 5, 0, "\xAF"},
        {Why::kMalformed, 1, 6, 0, "\xF0"},
        {Why::kMalformed, 1, 7, 0, "\x8F"},
        {Why::kMalformed, 1, 8, 0, "\xBF"},
        {Why::kMalformed, 1, 9, 0, "\xBF"}},
       FoundEncoding::kUtf8},
      {"the edges of each length",
       InputEncoding::kUtf8,
       utf8(U"\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF\uD7FF\uF849"),
       "????????",
       {{Why::kLacking, 1, 1, 0x80, "\xC2\x80"},
        {Why::kLacking, 1, 2, 0x7FF, "\xDF\xBF"},
        {Why::kLacking, 1, 3, 0x800, "\xE0\xA0\x80"},
        {Why::kLacking, 1, 4, 0xFFFF, "\xEF\xBF\xBF"},
        {Why::kLacking, 1, 5, 0x10000, "\xF0\x90\x80\x80"},
        {Why::kLacking, 1, 6, 0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {Why::kLacking, 1, 7, 0xD7FF, "\xED\x9F\xBF"},
        {Why::kLacking, 1, 8, 0xF849, "\xEF\xA1\x89"}},
       FoundEncoding::kUtf8},
      {"user-defined characters, which code page 950 keeps in the private use area",
       InputEncoding::kUtf8,
       utf8(U"\uE000\uEEB8\uF848"),
       "\xFA\x40\x81\x40\xC8\xFE",
       {},
       FoundEncoding::kUtf8},
      {"auto: Big5 with a user-defined character",
       InputEncoding::kAuto,
       kXue + "\xFA\x40\n",
       kXue + "\xFA\x40\n",
       {},
       FoundEncoding::kBig5},
      {"a surrogate written in UTF-8",
       InputEncoding::kUtf8,
       "\xED\xA0\x80",
       "???",
       {{Why::kMalformed, 1, 1, 0, "\xED"},
        {Why::kMalformed, 1, 2, 0, "\xA0"},
        {Why::kMalformed, 1, 3, 0, "\x80"}},
       FoundEncoding::kUtf8},
      {"beyond U+10FFFF",
       InputEncoding::kUtf8,
       "\xF4\x90\x80\x80",
       "????",
       {{Why::kMalformed, 1, 1, 0, "\xF4"},
        {Why::kMalformed, 1, 2, 0, "\x90"},
        {Why::kMalformed, 1, 3, 0, "\x80"},
        {Why::kMalformed, 1, 4, 0, "\x80"}},
       FoundEncoding::kUtf8},
      {"UTF-8 ending inside a character",
       InputEncoding::kUtf8,
       "A\xF0\x9F\x98",
       "A?",
       {{Why::kMalformed, 1, 2, 0, "\xF0\x9F\x98"}},
       FoundEncoding::kUtf8},
      {"UTF-16 surrogate without its second",
       InputEncoding::kUtf16,
       kLeMark + utf16_unit(0xD83D, false) + utf16le(U"A\n"),
       "?A\n",
       {{Why::kMalformed, 1, 1, 0xD83D, "\x3D\xD8"}},
       FoundEncoding::kUtf16Le},
      {"UTF-16 second surrogate alone",
       InputEncoding::kUtf16,
       kBeMark + utf16be(U"\n") + utf16_unit(0xDE00, true),
       "\n?",
       {{Why::kMalformed, 2, 1, 0xDE00, std::string("\xDE\x00", 2)}},
       FoundEncoding::kUtf16Be},
      {"UTF-16 ending after a first surrogate",
       InputEncoding::kUtf16,
       kLeMark + utf16le(U"A") + utf16_unit(0xD83D, false) + "\x01",
       "A??",
       {{Why::kMalformed, 1, 2, 0xD83D, "\x3D\xD8"}, {Why::kMalformed, 1, 3, 0, "\x01"}},
       FoundEncoding::kUtf16Le},
      {"UTF-16 ending inside a unit",
       InputEncoding::kUtf16,
       kLeMark + utf16le(U"A") + "B",
       "A?",
       {{Why::kMalformed, 1, 2, 0, "B"}},
       FoundEncoding::kUtf16Le},
  };
  for (const ConversionCase& c : cases) expect_conversion(c);
}

// Random files of the bytes that matter, each read whole and in pieces.
TEST(ConvertingSourceTest, ReadsInPiecesAsReadWhole) {
  const std::string pieces[] = {"A",
                                "\n",
                                "\r",
                                "\r\n",
                                std::string(1, '\0'),
                                "\x1A",
                                kUtf8Mark,
                                kLeMark,
                                kBeMark,
                                utf8(U"學"),
                                utf8(U"学"),
                                utf8(U"\u00A7"),
                                utf8(U"\U0001F600"),
                                utf8(U"\uFF0C"),
                                utf8(U"\uE000"),
                                utf8(U"\u0800"),
                                "\xE0\x80\xAF",
                                "\x80",
                                "\xBF",
                                "\xC3",
                                "\xE5\xAD",
                                "\xED\xA0",
                                "\xF0\x9F",
                                "\xFF",
                                kTaipei,
                                kXue,
                                utf16le(U"學"),
                                utf16be(U"學"),
                                utf16_unit(0xD83D, false),
                                utf16_unit(0xDE00, true),
                                "\x00\n"};
  std::mt19937 random(7);
  for (int i = 0; i < 400; ++i) {
    std::string file;
    const int count = static_cast<int>(random() % 12);
    for (int k = 0; k < count; ++k) file += pieces[random() % std::size(pieces)];
    struct Whole {
      Served served;
      std::vector<Place> places;
      std::size_t count;
      FoundEncoding found;
    };
    auto read_whole = [&file](InputEncoding encoding) {
      MemorySource raw(file, 1 << 20);
      ConvertingSource source(raw, encoding);
      Served served = serve_all(source, 65536);
      return Whole{served, places_of(source), source.unconvertible_count(), source.found()};
    };
    const Whole utf8_whole = read_whole(InputEncoding::kUtf8);
    const Whole utf16_whole = read_whole(InputEncoding::kUtf16);
    for (const std::size_t chunk : kChunks) {
      for (const std::size_t capacity : kCapacities) {
        for (const InputEncoding encoding :
             {InputEncoding::kUtf8, InputEncoding::kUtf16, InputEncoding::kAuto}) {
          SCOPED_TRACE(::testing::PrintToString(file) + ", chunk " + std::to_string(chunk) +
                       ", capacity " + std::to_string(capacity) + ", encoding " +
                       std::to_string(static_cast<int>(encoding)));
          MemorySource raw(file, chunk);
          ConvertingSource source(raw, encoding);
          const Served served = serve_all(source, capacity);
          // Every place recorded is a `?` served.
          EXPECT_GE(static_cast<std::size_t>(
                        std::count(served.bytes.begin(), served.bytes.end(), kQuestion)),
                    source.unconvertible_count());
          // Auto may decide on less in smaller pieces, but what it serves is
          // what the encoding it found serves.
          const FoundEncoding found = source.found();
          const bool utf16 = found == FoundEncoding::kUtf16Le || found == FoundEncoding::kUtf16Be;
          if (found == FoundEncoding::kBig5) {
            ASSERT_EQ(encoding, InputEncoding::kAuto);
            EXPECT_EQ(served.bytes, source.stray_utf8_mark() ? file.substr(3) : file);
            EXPECT_EQ(source.unconvertible_count(), 0u);
            continue;
          }
          const Whole& whole = utf16 ? utf16_whole : utf8_whole;
          EXPECT_EQ(served.bytes, whole.served.bytes);
          EXPECT_EQ(places_of(source), whole.places);
          EXPECT_EQ(source.unconvertible_count(), whole.count);
          EXPECT_EQ(found, whole.found);
        }
      }
    }
  }
}

// Every character of three bytes, and every way three bytes that start as one
// go wrong, converted as the one decoder (utf8.h) reads them and as
// pair_for maps them, in the reads of a whole file and in reads of a few
// bytes.
TEST(ConvertingSourceTest, ConvertsEveryCharacterOfThreeBytesAsTheDecoderReadsIt) {
  std::string file;
  for (char32_t code = 0x800; code <= 0xFFFF; ++code) {
    if (code < 0xD800 || code > 0xDFFF) file += utf8(std::u32string(1, code));
  }
  for (unsigned lead = 0xE0; lead <= 0xEF; ++lead) {
    for (unsigned second = 0x80; second <= 0xBF; ++second) {
      for (const unsigned third : {0x41u, 0x7Fu, 0xC0u, 0xE4u, 0x80u, 0xBFu}) {
        file += {static_cast<char>(lead), static_cast<char>(second), static_cast<char>(third)};
      }
    }
  }
  std::string big5;
  std::size_t places = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
  for (std::size_t at = 0; at < file.size();) {
    const Decoded d = decode_utf8(bytes + at, file.size() - at);
    ASSERT_NE(d.status, Decoded::Status::kShort);
    const std::uint16_t pair =
        d.status == Decoded::Status::kCharacter && d.code >= 0x80 ? cp950::pair_for(d.code) : 0;
    if (d.status == Decoded::Status::kCharacter && d.code < 0x80) {
      big5 += static_cast<char>(d.code);
    } else if (pair != 0) {
      big5 += {static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF)};
    } else {
      big5 += kQuestion;
      ++places;
    }
    at += d.size;
  }
  for (const auto& [chunk, capacity] : {std::pair<std::size_t, std::size_t>{1 << 20, 65536},
                                        {65536, 65535},
                                        {4096, 4097},
                                        {5, 3}}) {
    SCOPED_TRACE("chunk " + std::to_string(chunk) + ", capacity " + std::to_string(capacity));
    MemorySource raw(file, chunk);
    ConvertingSource source(raw, InputEncoding::kUtf8);
    const Served served = serve_all(source, capacity);
    EXPECT_TRUE(served.bytes == big5);
    EXPECT_EQ(source.unconvertible_count(), places);
  }
}

// Where the 64 KiB blocks the file is read in end, and the reads of its
// Big5: a character cut between two of them, a run of ASCII that ends at the
// end of a block, a character Big5 lacks on either side of the seam or cut
// by it. The Big5 and the places are the same as in reads of a few bytes.
TEST(ConvertingSourceTest, ConvertsAcrossTheSeamsOfBlocksAsInFewBytes) {
  constexpr std::size_t kBlock = 65536;
  // 學 three bytes and two in Big5, 学 three bytes and a place, A and LF themselves.
  for (std::size_t ascii_before = 0; ascii_before < 4; ++ascii_before) {
    for (const std::size_t lacking_from_seam : {0u, 1u, 2u, 3u, 4u, 6u}) {
      std::string file(ascii_before, 'A');
      std::string big5(ascii_before, 'A');
      long line = 1;
      long column = static_cast<long>(ascii_before);
      std::vector<Place> places;
      const std::size_t lacking_at = kBlock - lacking_from_seam;
      bool lacking_done = false;
      while (file.size() < kBlock + 4096) {
        if (!lacking_done && file.size() + 3 > lacking_at) {
          // The ASCII that brings 学 to its place, ending a run where it is.
          while (file.size() < lacking_at) {
            file += 'A';
            big5 += 'A';
            ++column;
          }
          file += utf8(U"学");
          big5 += kQuestion;
          places.push_back({Why::kLacking, line, ++column, U'学', utf8(U"学")});
          lacking_done = true;
          continue;
        }
        if (big5.size() % 41 == 40) {
          file += '\n';
          big5 += '\n';
          ++line;
          column = 0;
          continue;
        }
        file += utf8(U"學");
        big5 += kXue;
        column += 2;
      }
      for (const std::size_t capacity : {kBlock, kBlock - 1, std::size_t{4097}, std::size_t{3}}) {
        SCOPED_TRACE("ASCII before " + std::to_string(ascii_before) + ", 学 " +
                     std::to_string(lacking_from_seam) + " before the seam, capacity " +
                     std::to_string(capacity));
        MemorySource raw(file, kBlock);
        ConvertingSource source(raw, InputEncoding::kUtf8);
        const Served served = serve_all(source, capacity);
        EXPECT_TRUE(served.bytes == big5);
        EXPECT_EQ(places_of(source), places);
      }
    }
  }
}

TEST(ConvertingSourceTest, KeepsTheFirstPlacesAndCountsTheRest) {
  std::u32string text;
  for (int i = 0; i < 70; ++i) text += U"学\n";
  MemorySource raw(utf8(text), 7);
  ConvertingSource source(raw, InputEncoding::kUtf8);
  EXPECT_EQ(serve_all(source, 4096).bytes.size(), 140u);
  EXPECT_EQ(source.unconvertible_count(), 70u);
  ASSERT_EQ(source.unconvertible().size(), ConvertingSource::kKeptUnconvertible);
  EXPECT_EQ(source.unconvertible().back().line, 50);
}

TEST(ConvertingSourceTest, PassesAFailedReadOnAfterWhatCameBefore) {
  const std::string file = utf8(U"學校\n國立");  // 學 0-2, 校 3-5, LF 6, 國 7-9, 立 10-12
  const struct {
    std::size_t fail_at;
    std::string big5;
    bool auto_decides;  // what comes before the failure shows UTF-8
  } cases[] = {
      {0, "", true},
      {3, kXue, false},
      {4, kXue, false},  // inside 校: the read cut it, not the file
      {5, kXue, false},
      {7, kXue + kXiao + "\n", true},
      {11, kXue + kXiao + "\n\xB0\xEA", true},
  };
  for (const auto& c : cases) {
    for (const std::size_t chunk : kChunks) {
      SCOPED_TRACE("fail at " + std::to_string(c.fail_at) + ", chunk " + std::to_string(chunk));
      for (const InputEncoding encoding : {InputEncoding::kUtf8, InputEncoding::kAuto}) {
        if (encoding == InputEncoding::kAuto && !c.auto_decides) continue;
        MemorySource raw(file, chunk, c.fail_at);
        ConvertingSource source(raw, encoding);
        const Served served = serve_all(source, 4096);
        EXPECT_EQ(served.bytes, c.big5);
        EXPECT_TRUE(served.failed);
        EXPECT_EQ(source.unconvertible_count(), 0u);
      }
    }
  }
}

// Fails the read numbered `failing` (from 0), and serves `data` otherwise.
class FlakySource final : public ByteSource {
 public:
  FlakySource(std::string data, int failing) : data_(std::move(data)), failing_(failing) {}
  std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) override {
    if (reads_++ == failing_) return -1;
    const std::size_t n = std::min({capacity, data_.size() - pos_, std::size_t{3}});
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  std::string data_;
  int failing_;
  int reads_ = 0;
  std::size_t pos_ = 0;
};

TEST(ConvertingSourceTest, AFailedReadEndsTheDataForGood) {
  const struct {
    InputEncoding encoding;
    std::string file;
    std::string big5;  // served before the failure
  } cases[] = {
      {InputEncoding::kUtf8, utf8(U"學校"), kXue},
      {InputEncoding::kAuto, kTaipei + "\n", kTaipei.substr(0, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.big5);
    FlakySource raw(c.file, 1);
    ConvertingSource source(raw, c.encoding);
    const Served served = serve_all(source, 1);
    EXPECT_EQ(served.bytes, c.big5);
    EXPECT_TRUE(served.failed);
  }
}

TEST(ConvertingSourceTest, BigFivePassesThroughAFailedRead) {
  const std::string file = kTaipei + "\n" + kXue;
  for (const std::size_t chunk : kChunks) {
    MemorySource raw(file, chunk, 5);
    ConvertingSource source(raw, InputEncoding::kAuto);
    const Served served = serve_all(source, 4096);
    EXPECT_EQ(served.bytes, file.substr(0, 5));
    EXPECT_TRUE(served.failed);
  }
}

struct AutoCase {
  const char* name;
  std::string file;
  FoundEncoding found;
  bool stray_mark;
  std::string big5;
  std::size_t unconvertible = 0;
};

TEST(ConvertingSourceTest, AutoDecides) {
  const std::string ascii_start(70'000, 'a');
  const AutoCase cases[] = {
      {"a UTF-8 mark", kUtf8Mark + utf8(U"學\n"), FoundEncoding::kUtf8WithMark, false, kXue + "\n"},
      {"a UTF-8 mark before ASCII", kUtf8Mark + "S\n0\n", FoundEncoding::kUtf8WithMark, false,
       "S\n0\n"},
      {"a UTF-16 LE mark", kLeMark + utf16le(U"學\n"), FoundEncoding::kUtf16Le, false, kXue + "\n"},
      {"a UTF-16 BE mark", kBeMark + utf16be(U"學\n"), FoundEncoding::kUtf16Be, false, kXue + "\n"},
      {"UTF-8 that is not Big5", utf8(U"國立山海大學\r\n3\r\n"), FoundEncoding::kUtf8, false,
       kGuoLi + "\xA4\x73\xAE\xFC\xA4\x6A" + kXue + "\r\n3\r\n"},
      {"UTF-8 after 70,000 ASCII bytes", ascii_start + utf8(U"學\n"), FoundEncoding::kUtf8, false,
       ascii_start + kXue + "\n"},
      {"Big5 that is not UTF-8", kTaipei + "\n", FoundEncoding::kBig5, false, kTaipei + "\n"},
      // C5 A1 is a Big5 character and also UTF-8 for U+0161.
      {"Big5 that happens to be UTF-8", "S\n\xC5\xA1\n", FoundEncoding::kBig5, false,
       "S\n\xC5\xA1\n"},
      // C6 A1 is a school's own character, and also UTF-8 for U+01A1.
      {"Big5 of a user-defined character that happens to be UTF-8", "S\xC6\xA1\n",
       FoundEncoding::kBig5, false, "S\xC6\xA1\n"},
      // As Big5, 學校 in UTF-8 is E5AD, B8E6 and A0A1, a user-defined pair.
      {"UTF-8 that falls on user-defined pairs", utf8(U"學校\n"), FoundEncoding::kUtf8, false,
       kXue + kXiao + "\n"},
      {"neither Big5 nor UTF-8 is Big5", "\xFF\n", FoundEncoding::kBig5, false, "\xFF\n"},
      {"ASCII only", "S\n0\n", FoundEncoding::kBig5, false, "S\n0\n"},
      {"empty", "", FoundEncoding::kBig5, false, ""},
      {"a stray UTF-8 mark before Big5", kUtf8Mark + kTaipei + "\n", FoundEncoding::kBig5, true,
       kTaipei + "\n"},
      {"a stray UTF-8 mark before ASCII, then Big5", kUtf8Mark + "S\n1\n" + kTaipei + "\n",
       FoundEncoding::kBig5, true, "S\n1\n" + kTaipei + "\n"},
      {"a UTF-8 mark before text neither UTF-8 nor Big5", kUtf8Mark + "\xFF\n",
       FoundEncoding::kUtf8WithMark, false, "?\n", 1},
      {"a UTF-8 mark before UTF-8 that goes wrong later", kUtf8Mark + utf8(U"學\n") + "\xFF\n",
       FoundEncoding::kUtf8WithMark, false, kXue + "\n?\n", 1},
      {"UTF-8 cut by the end is not UTF-8", utf8(U"學") + "\xE5\xAD", FoundEncoding::kBig5, false,
       utf8(U"學") + "\xE5\xAD"},
      {"a 0x1A before any byte above ASCII", "S\n\x1A" + utf8(U"學"), FoundEncoding::kBig5, false,
       "S\n\x1A" + utf8(U"學")},
      {"only what stands before a 0x1A decides", utf8(U"學") + "\x1A" + kTaipei,
       FoundEncoding::kUtf8, false, kXue + "\x1A?x?_", 0},
  };
  for (const AutoCase& c : cases) {
    for (const bool regular : {false, true}) {
      for (const std::size_t chunk : kChunks) {
        for (const std::size_t capacity : {std::size_t{1}, std::size_t{65536}}) {
          SCOPED_TRACE(std::string(c.name) + (regular ? ", a file" : ", a pipe") + ", chunk " +
                       std::to_string(chunk) + ", capacity " + std::to_string(capacity));
          MemorySource raw(c.file, chunk);
          raw.regular = regular;
          ConvertingSource source(raw, InputEncoding::kAuto);
          EXPECT_EQ(serve_all(source, capacity).bytes, c.big5);
          EXPECT_EQ(source.found(), c.found);
          EXPECT_EQ(source.stray_utf8_mark(), c.stray_mark);
          EXPECT_EQ(source.unconvertible_count(), c.unconvertible);
        }
      }
    }
  }
}

// ASCII lines up to `at`, then text whose first characters above ASCII
// (並, E4 B8 A6, four times) are Big5 as well as UTF-8, and then UTF-8 that
// is not Big5. Returns the file and the same text in Big5.
struct LateText {
  std::string utf8;
  std::string big5;
};
LateText late_chinese(std::size_t at) {
  std::string ascii;
  while (ascii.size() + 20 < at) {
    const std::string number = std::to_string(100'000'000 + ascii.size());
    ascii += "D" + number.substr(1) + "\n";  // 10 bytes
  }
  ascii += std::string(at - ascii.size() - 1, 'x') + "\n";
  const std::string bing = "\xA8\xC3";  // 並
  return {
      ascii + utf8(U"並並並並\n國立山海大學\n"),
      ascii + bing + bing + bing + bing + "\n" + kGuoLi + "\xA4\x73\xAE\xFC\xA4\x6A" + kXue + "\n"};
}

TEST(ConvertingSourceTest, AutoDecidesOnMoreThanTheFirstCharactersNear64KiB) {
  // Where the first characters above ASCII stand just before or after a
  // block of 64 KiB, a read may end right after them; what follows them
  // decides all the same, from a file or from a pipe fed in small pieces.
  std::vector<std::size_t> starts;
  for (const std::size_t boundary : {std::size_t{65536}, std::size_t{131072}}) {
    for (std::size_t k = 1; k <= 12; ++k) starts.push_back(boundary - k);
    for (std::size_t k = 0; k <= 12; ++k) starts.push_back(boundary + k);
  }
  const struct {
    bool regular;
    std::size_t chunk;
  } sources[] = {{true, 1 << 20}, {true, 4096},  {false, 3},    {false, 5},
                 {false, 6},      {false, 4096}, {false, 65536}};
  for (const std::size_t at : starts) {
    const LateText text = late_chinese(at);
    ASSERT_EQ(text.utf8.substr(at, 3), "\xE4\xB8\xA6");
    for (const auto& from : sources) {
      SCOPED_TRACE("at " + std::to_string(at) + (from.regular ? ", a file" : ", a pipe") +
                   " in pieces of " + std::to_string(from.chunk));
      MemorySource raw(text.utf8, from.chunk);
      raw.regular = from.regular;
      ConvertingSource source(raw, InputEncoding::kAuto);
      EXPECT_TRUE(serve_all(source, 65536).bytes == text.big5);
      EXPECT_EQ(source.found(), FoundEncoding::kUtf8);
    }
  }
}

TEST(ConvertingSourceTest, AutoDecidesAtTheFirstByteAboveAsciiTheSameForAFileAndAPipe) {
  // 並 now and then among ASCII lines, Big5 as well as UTF-8, then 國立,
  // which is UTF-8 only; or first a long run of ASCII. A file and a pipe
  // both decide on the 64 KiB from the first byte above ASCII, however
  // much ASCII comes before it, and neither is read twice.
  auto make = [](int lines, std::size_t ascii, std::size_t before = 0) {
    LateText text;
    text.utf8 = text.big5 = std::string(before, 'a');
    for (int i = 0; i < lines; ++i) {
      text.utf8 += utf8(U"並並") + std::string(ascii, 'a') + "\n";
      text.big5 += "\xA8\xC3\xA8\xC3" + std::string(ascii, 'a') + "\n";
    }
    text.utf8 += utf8(U"國立\n");
    text.big5 += kGuoLi + "\n";
    return text;
  };
  const struct {
    const char* name;
    LateText text;
    FoundEncoding found;
  } cases[] = {
      // 140 KiB, 18,000 bytes above ASCII: 國立 is past the 64 KiB.
      {"sparse", make(3000, 40), FoundEncoding::kBig5},
      // 66,000 bytes above ASCII, which decide before 國立.
      {"dense", make(11000, 0), FoundEncoding::kBig5},
      // 47 KiB: 國立 is within 64 KiB of the first 並.
      {"sparse, short", make(1000, 40), FoundEncoding::kUtf8},
      // 17 MiB of ASCII first: it bounds nothing.
      {"after much ASCII", make(1000, 40, std::size_t{17} << 20), FoundEncoding::kUtf8},
  };
  for (const auto& c : cases) {
    for (const bool regular : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (regular ? ", a file" : ", a pipe"));
      MemorySource raw(c.text.utf8, 4096);
      raw.regular = regular;
      ConvertingSource source(raw, InputEncoding::kAuto);
      const Served served = serve_all(source, 65536);
      EXPECT_EQ(source.found(), c.found);
      EXPECT_TRUE(served.bytes == (c.found == FoundEncoding::kBig5 ? c.text.utf8 : c.text.big5));
      EXPECT_EQ(raw.rereads(), 0u);
    }
  }
}

TEST(ConvertingSourceTest, AFileDropsItsMarkOnce) {
  const struct {
    std::string file;
    std::string big5;
    FoundEncoding found;
    bool stray;
  } cases[] = {
      {kUtf8Mark + "S\n" + utf8(U"學校\n"), "S\n" + kXue + kXiao + "\n",
       FoundEncoding::kUtf8WithMark, false},
      {kUtf8Mark + "S\n" + kTaipei + "\n", "S\n" + kTaipei + "\n", FoundEncoding::kBig5, true},
      {kUtf8Mark, "", FoundEncoding::kUtf8WithMark, false},
  };
  // A file is read once, as a pipe is.
  for (const auto& c : cases) {
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{4096}}) {
      SCOPED_TRACE(c.big5 + ", chunk " + std::to_string(chunk));
      MemorySource raw(c.file, chunk);
      raw.regular = true;
      ConvertingSource source(raw, InputEncoding::kAuto);
      EXPECT_EQ(serve_all(source, 4096).bytes, c.big5);
      EXPECT_EQ(source.found(), c.found);
      EXPECT_EQ(source.stray_utf8_mark(), c.stray);
      EXPECT_EQ(raw.rereads(), 0u);
    }
  }
}

TEST(ConvertingSourceTest, AutoLooksAtNoMoreThan64KiB) {
  // UTF-8 that is not Big5, 90,000 bytes of it, then a byte that is not
  // UTF-8. A file, as a pipe, decides on the 64 KiB from the first byte
  // above ASCII, which end inside a character, and does not see the last.
  std::u32string text;
  std::string big5;
  for (int i = 0; i < 30'000; ++i) {
    text += U"國";
    big5 += "\xB0\xEA";
  }
  const struct {
    bool regular;
    std::size_t rereads;
  } cases[] = {{false, 0}, {true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.regular ? "a file" : "a pipe");
    MemorySource raw(utf8(text) + "\xFF", 1 << 20);
    raw.regular = c.regular;
    ConvertingSource source(raw, InputEncoding::kAuto);
    unsigned char byte;
    ASSERT_EQ(source.read(&byte, 1), 1);
    EXPECT_EQ(source.found(), FoundEncoding::kUtf8);
    EXPECT_EQ(raw.rereads(), c.rereads);
    const std::string served =
        std::string(1, static_cast<char>(byte)) + serve_all(source, 4096).bytes;
    EXPECT_EQ(served.size(), big5.size() + 1);
    EXPECT_TRUE(served == big5 + "?");
    EXPECT_EQ(source.unconvertible_count(), 1u);
  }
}

// A pipe fed a line at a time: each read serves one line, and every read and
// every write of the listing is logged in order.
class LineFeed final : public ByteSource, public TextSink {
 public:
  explicit LineFeed(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) override {
    if (next_ == lines_.size()) return 0;
    const std::string& line = lines_[next_];
    if (line.size() > capacity) ADD_FAILURE() << "a read too small for a line";
    std::memcpy(buffer, line.data(), line.size());
    log.push_back("read " + std::to_string(++next_));
    return static_cast<std::ptrdiff_t>(line.size());
  }

  bool write(const TextRun*, std::size_t) override {
    log.push_back("write");
    return true;
  }

  std::vector<std::string> log;

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

TEST(ConvertingSourceTest, AutoReadsNothingPastA0x1AToDecide) {
  // Only the first line can arrive: the data ends at its 0x1A, so 學 (whose
  // last byte would start a Big5 pair) decides without waiting for more.
  for (const std::string& first : {utf8(U"學\x1A"), kUtf8Mark + kTaipei + "\x1A"}) {
    LineFeed feed({first, "never read"});
    ConvertingSource source(feed, InputEncoding::kAuto);
    unsigned char buffer[64];
    ASSERT_GT(source.read(buffer, sizeof buffer), 0);
    EXPECT_EQ(feed.log, std::vector<std::string>{"read 1"});
  }
}

TEST(ConvertingSourceTest, OnceBig5TheFileGoesStraightToTheReader) {
  // Past what was read to decide, a read takes from the file only what it
  // asks for, as the file itself would.
  const std::string file = kTaipei + std::string(70'000, 'x');
  MemorySource raw(file, 1 << 20);
  ConvertingSource source(raw, InputEncoding::kAuto);
  std::vector<unsigned char> buffer(64 * 1024);
  ASSERT_EQ(source.read(buffer.data(), buffer.size()), 64 * 1024);
  EXPECT_EQ(source.found(), FoundEncoding::kBig5);
  ASSERT_EQ(source.read(buffer.data(), 10), 10);
  EXPECT_EQ(raw.position(), 64u * 1024 + 10);
}

TEST(ConvertingSourceTest, ForwardsWhatTheRawSourceIs) {
  MemorySource raw("", 1);
  raw.interactive = true;
  ConvertingSource source(raw, InputEncoding::kUtf8);
  EXPECT_TRUE(source.is_interactive());
  EXPECT_FALSE(source.is_device());
  unsigned char byte;
  EXPECT_EQ(source.read(&byte, 1), 0);
  EXPECT_FALSE(source.give_back(1));
}

TEST(OrganisationInputTest, ReadsEachEncodingAsBig5) {
  const struct {
    InputEncoding encoding;
    std::string file;
    bool converted;
  } cases[] = {
      {InputEncoding::kBig5, kXue, false},
      {InputEncoding::kUtf8, utf8(U"學"), true},
      {InputEncoding::kUtf16, kLeMark + utf16le(U"學"), true},
      {InputEncoding::kAuto, kBeMark + utf16be(U"學"), true},
  };
  for (const auto& c : cases) {
    MemorySource file(c.file);
    OrganisationInput input(file, c.encoding);
    EXPECT_EQ(input.converter() != nullptr, c.converted);
    Name name = input.reader().read_name();
    EXPECT_EQ(std::string(name.text()), kXue);
  }
}

TEST(ConvertingSourceTest, ListsALineAtATimeAsTheLinesArrive) {
  using Log = std::vector<std::string>;
  // Each listing line is written before the next line of the file is read.
  const Log at_once = {"read 1", "write", "read 2", "read 3", "write", "read 4", "read 5", "write"};
  const struct {
    const char* name;
    InputEncoding encoding;
    std::vector<std::string> lines;
    Log expected;
  } cases[] = {
      {"UTF-8",
       InputEncoding::kUtf8,
       {utf8(U"學校\n"), "1\n", utf8(U"學院\n"), "1\n", utf8(U"學系\n")},
       at_once},
      // UTF-8 that is not Big5 is UTF-8 only if the rest of the 64 KiB, or of
      // the data, is UTF-8 too: auto waits for it.
      {"auto, UTF-8 from the start",
       InputEncoding::kAuto,
       {utf8(U"學校\n"), "1\n", utf8(U"學院\n"), "1\n", utf8(U"學系\n")},
       {"read 1", "read 2", "read 3", "read 4", "read 5", "write", "write", "write"}},
      {"auto, ASCII first",
       InputEncoding::kAuto,
       {"School\r\n", "1\r\n", utf8(U"學院\r\n"), "1\r\n", utf8(U"學系\r\n")},
       {"read 1", "write", "read 2", "read 3", "read 4", "read 5", "write", "write"}},
      {"auto, a UTF-8 mark, ASCII first",
       InputEncoding::kAuto,
       {kUtf8Mark + "S\n", "1\n", "C\n", "1\n", utf8(U"學系\n")},
       at_once},
      // Big5 that is not UTF-8 settles it at once.
      {"auto, Big5", InputEncoding::kAuto, {kTaipei + "\n", "1\n", "C\n", "1\n", "D\n"}, at_once},
      {"UTF-16",
       InputEncoding::kUtf16,
       {kLeMark + utf16le(U"學校\n"), utf16le(U"1\n"), utf16le(U"學院\n"), utf16le(U"1\n"),
        utf16le(U"學系\n")},
       at_once},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LineFeed feed(c.lines);
    ConvertingSource source(feed, c.encoding);
    OrganisationReader reader(&source);
    TextOutput out(feed);
    print_listing(reader, out);
    EXPECT_EQ(feed.log, c.expected);
  }
}

// The property: a file saved as UTF-8 or UTF-16 lists exactly as the same
// file saved as Big5.

// Big5 to Unicode for the copies, from the pairs code page 950 gives for each
// character: a file saved as Big5 holds those pairs.
std::u32string to_unicode(const std::string& big5) {
  static const std::map<std::uint16_t, char32_t> characters = [] {
    std::map<std::uint16_t, char32_t> map;
    for (std::size_t i = 0; i < cp950::kFromUnicodeSize; ++i) {
      map.emplace(cp950::kFromUnicode[i].pair, cp950::kFromUnicode[i].code);
    }
    return map;
  }();
  std::u32string text;
  for (std::size_t i = 0; i < big5.size(); ++i) {
    const auto byte = static_cast<unsigned char>(big5[i]);
    if (byte < 0x80) {
      text += byte;
      continue;
    }
    const auto pair = static_cast<std::uint16_t>(byte << 8 | static_cast<unsigned char>(big5[++i]));
    const auto found = characters.find(pair);
    if (found == characters.end()) {
      ADD_FAILURE() << "no character for the pair " << std::hex << pair;
      return text;
    }
    text += found->second;
  }
  return text;
}

// Whether every byte from 0x80 up, before any 0x1A, starts a pair that code
// page 950 maps.
bool is_big5(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\x1A'; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) continue;
    if (i + 1 == bytes.size() || !cp950::maps(byte, static_cast<unsigned char>(bytes[++i]))) {
      return false;
    }
  }
  return true;
}

std::vector<std::string> listing_through(const std::string& file, InputEncoding encoding,
                                         std::size_t chunk) {
  MemorySource raw(file, chunk);
  ConvertingSource source(raw, encoding);
  OrganisationReader reader(&source);
  RecordingSink sink;
  TextOutput out(sink);
  print_listing(reader, out);
  return sink.writes;
}

std::vector<std::string> big5_listing(const std::string& file) {
  MemorySource raw(file);
  OrganisationReader reader(&raw);
  RecordingSink sink;
  TextOutput out(sink);
  print_listing(reader, out);
  return sink.writes;
}

std::string run_listing(const std::string& file, InputEncoding encoding) {
  FakePlatform platform(file, "");
  ListingOptions options;
  options.pause = false;
  options.source.input_encoding = encoding;
  EXPECT_EQ(run_organisation_listing(platform, options), kExitOk);
  return platform.out().all();
}

// Checks that each copy of the Big5 file `big5` lists as it does, read as its
// encoding and as auto, and returns whether auto could take the UTF-8 copy
// without a mark for UTF-8: it takes UTF-8 that is also Big5 for Big5.
bool expect_same_listing(const std::string& big5) {
  const std::vector<std::string> expected = big5_listing(big5);
  const std::string expected_run = run_listing(big5, InputEncoding::kBig5);
  const std::u32string text = to_unicode(big5);
  const bool taken_for_big5 = utf8(text) != big5 && is_big5(utf8(text));
  const struct {
    const char* name;
    InputEncoding encoding;
    std::string bytes;
  } copies[] = {
      {"UTF-8", InputEncoding::kUtf8, utf8(text)},
      {"UTF-8 with a mark", InputEncoding::kUtf8, kUtf8Mark + utf8(text)},
      {"UTF-16 LE", InputEncoding::kUtf16, kLeMark + utf16le(text)},
      {"UTF-16 BE", InputEncoding::kUtf16, kBeMark + utf16be(text)},
  };
  for (const auto& copy : copies) {
    SCOPED_TRACE(copy.name);
    EXPECT_EQ(run_listing(copy.bytes, copy.encoding), expected_run);
    for (const InputEncoding encoding : {copy.encoding, InputEncoding::kAuto}) {
      // Without a mark, auto decides on the whole of these small files, in
      // whatever pieces they come.
      if (encoding == InputEncoding::kAuto && copy.bytes == utf8(text) && taken_for_big5) continue;
      for (const std::size_t chunk : {1, 3, 4096}) {
        SCOPED_TRACE(std::to_string(chunk) + (encoding == InputEncoding::kAuto ? ", auto" : ""));
        EXPECT_EQ(listing_through(copy.bytes, encoding, chunk), expected);
      }
    }
  }
  SCOPED_TRACE("the Big5 file, auto");
  EXPECT_EQ(run_listing(big5, InputEncoding::kAuto), expected_run);
  for (const std::size_t chunk : {1, 3, 4096}) {
    EXPECT_EQ(listing_through(big5, InputEncoding::kAuto, chunk), expected);
  }
  return !taken_for_big5;
}

TEST(ConvertedListingTest, ListsAsTheBig5FileForTheListingCases) {
  const std::string long_name(60, 'L');
  const std::string names = kTaipei + "\xA4\x6A" + kXue;  // 台北大學
  const std::string files[] = {
      "S\n2\nC1\n1\nD1\nC2\n0\n",
      "S\r\n2\r\nC1\r\n1\r\nD1\r\nC2\r\n0\r\n",
      "S\n0\nC1\n",
      "S\n-3\nC1\n",
      "S\n-2147483648\n",
      "S\n1\nC1\n-1\nD1\n",
      "S\n2\nC1\n1\nD1\n",
      "S\n3\nC1\n2\nD1\nD2\nC2\nnone\nD3\nC3\n5\n",
      "",
      "S\n",
      "S\n1\nC1\n",
      "S\n2\n" + long_name + "\n1\nD1\nC2\n0\n",
      names + "\n0\n",
      " \n0\n",
      "\n0\n",
      std::string("ab\0cd\n0\n", 8),
      "S\n2\nC1\n1\nD1\nC2\n0\ntrailing\n",
      "School\r\n 02\r\nC1\r\n+002 deps\r\nD1\r\nD2\r\nC2\r\n-0\r\ntail\r\n",
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    expect_same_listing(file);
  }
}

TEST(ConvertedListingTest, ListsAsTheBig5FileForTheExample) {
  std::ifstream in(ORGLIST_EXAMPLE_FILE, std::ios::binary);
  ASSERT_TRUE(in) << ORGLIST_EXAMPLE_FILE;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  ASSERT_GT(bytes.str().size(), 100u);
  expect_same_listing(bytes.str());
}

// A file of random names and counts, with the slips people make: CR LF or LF,
// comments and blank lines around counts, full-width digits, names over 49
// Big5 bytes (cut inside a character too), a short file, a 0x1A. Made of
// whole characters, as a file saved as Big5 is.
std::string generated_file(std::mt19937& random) {
  auto pick = [&random](int below) { return static_cast<int>(random() % below); };
  std::vector<std::string> characters;
  auto character = [&] {
    if (pick(4) == 0) return std::string(1, static_cast<char>('A' + pick(26)));
    if (pick(10) == 0) return std::string(" ");
    std::size_t i;
    do {
      i = static_cast<std::size_t>(random() % cp950::kFromUnicodeSize);
      // A school's own characters are few; auto does not take them for Big5.
    } while (cp950::kFromUnicode[i].code < 0x80 ||
             cp950::is_user_defined(cp950::kFromUnicode[i].code));
    const std::uint16_t pair = cp950::kFromUnicode[i].pair;
    return std::string{static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF)};
  };
  const std::string line_end = pick(2) == 0 ? "\n" : "\r\n";
  auto text = [&](int count) {
    for (int i = 0; i < count; ++i) characters.push_back(character());
  };
  auto name = [&] {
    text(pick(5) == 0 ? 20 + pick(10) : pick(12));
    characters.push_back(line_end);
  };
  auto count = [&](int value) {
    if (pick(8) == 0) characters.push_back(line_end);  // a blank line first
    if (pick(10) == 0) {
      characters.push_back("\xA2\xB1");  // a full-width 1
    } else {
      characters.push_back(std::to_string(value));
    }
    if (pick(6) == 0) {
      characters.push_back(" ");
      text(pick(30));
    }
    characters.push_back(line_end);
  };
  name();
  const int colleges = pick(4);
  count(colleges);
  for (int c = 0; c < colleges; ++c) {
    name();
    const int departments = pick(4);
    count(departments);
    for (int d = 0; d < departments; ++d) name();
  }
  if (pick(6) == 0) name();  // a line past the end
  if (pick(6) == 0) characters.resize(random() % (characters.size() + 1));
  if (pick(10) == 0) {
    characters.push_back("\x1A");
    name();
  }
  std::string file;
  for (const std::string& c : characters) file += c;
  return file;
}

TEST(ConvertedListingTest, ListsAsTheBig5FileForGeneratedFiles) {
  std::mt19937 random(20261208);
  int auto_utf8 = 0;
  for (int i = 0; i < 150; ++i) {
    const std::string file = generated_file(random);
    SCOPED_TRACE("generated file " + std::to_string(i));
    if (expect_same_listing(file)) ++auto_utf8;
  }
  // Random characters of the whole table make UTF-8 that is also Big5 now
  // and then; most of the copies are still taken as UTF-8.
  EXPECT_GT(auto_utf8, 140);
}

// The built program's own run, through its command line.
struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

ProgramRun run(const std::string& file, std::vector<const char*> words) {
  FakePlatform platform(file, "\n");
  words.insert(words.begin(), "orglist");
  const int status = run_program(platform, static_cast<int>(words.size()), words.data());
  return {status, platform.out().all(), platform.err().all()};
}

TEST(InputEncodingProgramTest, ListsAFileSavedInEachEncoding) {
  const std::string school = "\xBE\xC7\xAE\xD5\xA6\x57\xBA\xD9: ";  // 學校名稱:
  const std::string expected = school + kXue + kXiao + "\r\n";
  const struct {
    std::vector<const char*> words;
    std::string file;
    std::string out;
  } cases[] = {
      {{"--no-pause"}, kXue + kXiao + "\n0\n", expected},
      {{"--no-pause", "--input-encoding=big5"}, kXue + kXiao + "\n0\n", expected},
      {{"--no-pause", "--input-encoding=utf-8"}, utf8(U"學校\n0\n"), expected},
      {{"--input-encoding", "utf-16", "--no-pause"}, kLeMark + utf16le(U"學校\n0\n"), expected},
      {{"-i", "auto", "--no-pause"}, kUtf8Mark + utf8(U"學校\n0\n"), expected},
      {{"-i", "auto", "--no-pause"}, kBeMark + utf16be(U"學校\n0\n"), expected},
      {{"-i", "auto", "--no-pause"}, kXue + kXiao + "\n0\n", expected},
      // Without the option, as auto reads it.
      {{"--no-pause"}, utf8(U"學校\n0\n"), expected},
      {{"--no-pause"}, kLeMark + utf16le(U"學校\n0\n"), expected},
      {{"--no-pause"}, kUtf8Mark + "S\n0\n", school + "S\r\n"},
      {{"-i", "auto", "--no-pause"}, kUtf8Mark + "S\n0\n", school + "S\r\n"},
      // Read as Big5 when told, a mark is part of the school's name.
      {{"--no-pause", "-i", "big5"}, kUtf8Mark + "S\n0\n", school + kUtf8Mark + "S\r\n"},
      // 24 characters are 48 Big5 bytes: within the limit, though 72 in UTF-8.
      {{"-i", "utf-8", "--no-pause"},
       utf8(std::u32string(24, U'學') + U"\n0\n"),
       school +
           [] {
             std::string name;
             for (int i = 0; i < 24; ++i) name += "\xBE\xC7";
             return name;
           }() +
           "\r\n"},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const char* w : c.words) trace += std::string(w) + " ";
    SCOPED_TRACE(trace);
    const ProgramRun result = run(c.file, c.words);
    EXPECT_EQ(result.status, kExitOk);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
}

// The UTF-8 copy of a Big5 file, as iconv makes it, except that a byte that
// starts no Big5 character (0xFF, say) is kept as it is: it is not UTF-8
// either.
std::string utf8_copy(const std::string& big5) {
  std::string copy;
  for (std::size_t i = 0; i < big5.size(); ++i) {
    const auto byte = static_cast<unsigned char>(big5[i]);
    if (byte >= 0x81 && byte <= 0xFE && i + 1 < big5.size()) {
      copy += utf8(to_unicode(big5.substr(i, 2)));
      ++i;
    } else {
      copy += big5[i];
    }
  }
  return copy;
}

TEST(ConversionFindingsTest, OnlyWhatTheListingReadsIsReported) {
  // Each file, checked as Big5 and as its UTF-8 copy: the same findings and
  // status, whatever stands past where the listing stops reading.
  const std::string long_name = kXue + kXiao + kXue + kXiao + kXue + kXiao + kXue + kXiao + kXue +
                                kXiao + kXue + kXiao + kXue + kXiao + kXue + kXiao + kXue + kXiao +
                                kXue + kXiao + kXue + kXiao + kXue + kXiao + kXue + kXiao;  // 52
  const struct {
    const char* name;
    std::string big5;
    int status;
  } cases[] = {
      {"a short file", kGuoLi + "\n2\n" + kXue + kXiao + "\n1\n", kExitErrorsFound},
      {"a line after the end", "A\n0\n\xFF\n", kExitOk},
      {"lines after the end", "S\n0\n" + kTaipei + "\xFF\n\xFF\xFF\n", kExitOk},
      {"a long name cut at 49 bytes", "S\n1\n" + long_name + "\n0\n\xFF\n", kExitErrorsFound},
      {"a byte past the cut", "S\n1\n" + std::string(49, 'x') + "\xFF\n0\n", kExitErrorsFound},
      {"a count off", "S\n2\n" + kXue + "\n1\nD1\nD2\n" + kTaipei + "\n0\n\xFF" + kTaipei + "\n",
       kExitErrorsFound},
      {"names after the last department", "S\n1\n" + kXue + "\n1\nD1\nD2\n\xFF" + kTaipei + "\n",
       kExitOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun big5 = run(c.big5, {"--check"});
    ProgramRun utf8 = run(utf8_copy(c.big5), {"--check", "-i", "utf-8"});
    EXPECT_EQ(big5.status, c.status);
    EXPECT_EQ(utf8.status, c.status);
    const std::size_t read_as = utf8.out.rfind("; read as UTF-8");
    ASSERT_NE(read_as, std::string::npos) << utf8.out;
    utf8.out.erase(read_as, std::string("; read as UTF-8").size());
    EXPECT_EQ(utf8.out, big5.out);
  }
}

TEST(ConversionFindingsTest, AMalformedLineAfterACutIsNotCounted) {
  // A name cut at 49 bytes, and 200,000 bytes that are not UTF-8 after it on
  // the same line and on the next: only the cut is an error.
  const std::string file =
      "S\n1\n" + std::string(49, 'A') + std::string(200'000, '\xFF') + "\n\xFF\n0\n";
  const ProgramRun result = run(file, {"--check", "-i", "utf-8"});
  EXPECT_EQ(result.status, kExitErrorsFound);
  EXPECT_NE(result.out.find("1 error, 0 warnings"), std::string::npos) << result.out.substr(0, 500);
  EXPECT_EQ(result.out.find("not text of the encoding"), std::string::npos);
}

TEST(ConvertingSourceTest, CountsThePlacesBeforeWhereAReaderStopped) {
  // A text reader takes `taken` bytes of the Big5 text; the places before
  // that point are the `?` among them, as none of the files holds a `?` of
  // its own.
  std::string many_lines;
  for (int i = 0; i < 300; ++i) many_lines += std::string(500, 'a') + "\xFF" + utf8(U"学") + "\r\n";
  const std::string files[] = {
      "a\xFF"
      "b\n\xFF\xFF\n" +
          utf8(U"学\n") + "xyz\n\xFF",
      std::string(49, 'A') + std::string(200'000, '\xFF') + "\n\xFF\n",
      many_lines,
  };
  for (const std::string& file : files) {
    std::string text;  // the Big5 text as a text reader takes it
    {
      MemorySource raw(file, 4096);
      ConvertingSource all(raw, InputEncoding::kUtf8);
      const std::string big5 = serve_all(all, 65536).bytes;
      for (std::size_t i = 0; i < big5.size(); ++i) {
        if (!(big5[i] == '\r' && i + 1 < big5.size() && big5[i + 1] == '\n')) text += big5[i];
      }
    }
    std::vector<std::size_t> stops = {0,     1,     2,      3,      4,       5,       6,      7,
                                      8,     48,    49,     50,     51,      4095,    4096,   65535,
                                      65536, 65537, 131071, 131072, 150'000, 200'049, 200'050};
    stops.push_back(text.size() - 1);
    stops.push_back(text.size());
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{4096}}) {
      for (const std::size_t capacity : {std::size_t{2}, std::size_t{7}, std::size_t{65536}}) {
        for (const std::size_t taken : stops) {
          if (taken > text.size() || (chunk == 1 && taken > 70'000)) continue;
          SCOPED_TRACE("file of " + std::to_string(file.size()) + " bytes, chunk " +
                       std::to_string(chunk) + ", capacity " + std::to_string(capacity) +
                       ", taken " + std::to_string(taken));
          MemorySource raw(file, chunk);
          ConvertingSource source(raw, InputEncoding::kUtf8);
          std::vector<unsigned char> buffer(capacity);
          TextReader reader(&source, buffer.data(), capacity);
          std::int64_t line = 1;
          std::int64_t column = 0;
          for (std::size_t i = 0; i < taken; ++i) {
            ASSERT_NE(reader.peek(), TextReader::kEnd);
            if (reader.peek() == '\n') {
              ++line;
              column = 0;
            } else {
              ++column;
            }
            reader.advance();
          }
          const auto places = static_cast<std::size_t>(
              std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(taken), '?'));
          const UnconvertibleRead read = source.unconvertible_through(line, column);
          EXPECT_EQ(read.count, places);
          EXPECT_EQ(read.kept.size(), std::min(places, ConvertingSource::kKeptUnconvertible));
        }
      }
    }
  }
}

TEST(InputEncodingProgramTest, AnUnknownInputEncodingIsAUsageError) {
  const ProgramRun result = run("S\n0\n", {"--input-encoding=latin1"});
  EXPECT_EQ(result.status, kExitUsage);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "orglist: an unknown input encoding (big5, utf-8, utf-16 or auto): "
            "'--input-encoding=latin1'; see 'orglist --help'\n");
}

}  // namespace
}  // namespace orglist
