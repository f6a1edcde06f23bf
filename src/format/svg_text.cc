#include "format/svg_text.h"

#include <cstdint>

#include "format/name_text.h"
#include "output/shown_text.h"

namespace orglist {
namespace {

// The widths of the ASCII characters from the space to the tilde, in
// thousandths of an em: the widest of Noto Sans CJK, DejaVu Sans and an
// Arial-like sans serif, regular or bold, and a twentieth more.
constexpr std::uint16_t kAsciiWidth[95] = {
    360,  480, 610, 880, 740, 1060, 920, 350,  480, 480, 550, 880, 400, 440,  400, 420,  // ' '-'/'
    740,  740, 740, 740, 740, 740,  740, 740,  740, 740, 420, 420, 880, 880,  880, 650,  // '0'-'?'
    1070, 820, 810, 780, 880, 720,  720, 870,  880, 400, 590, 820, 670, 1050, 880, 900,  // '@'-'O'
    770,  900, 810, 720, 740, 860,  820, 1160, 810, 770, 770, 480, 420, 480,  880, 600,  // 'P'-'_'
    660,  710, 760, 630, 760, 720,  430, 760,  750, 370, 370, 700, 370, 1100, 750, 730,  // '`'-'o'
    760,  760, 520, 630, 510, 750,  690, 980,  680, 690, 620, 750, 390, 750,  880,       // 'p'-'~'
};

constexpr std::uint32_t ascii_width(unsigned char byte) {
  return byte == '\t' ? kAsciiWidth[0] : kAsciiWidth[byte - 0x20];
}

}  // namespace

int text_width(std::string_view bytes, int font_size) {
  std::uint64_t thousandths = 0;
  for_each_character(bytes, [&thousandths](char32_t code) {
    if (is_control_character(code)) {
      char spelled[4];
      spell_byte(static_cast<unsigned char>(code), spelled);
      for (const char c : spelled) thousandths += ascii_width(static_cast<unsigned char>(c));
    } else if (code < 0x80) {
      thousandths += ascii_width(static_cast<unsigned char>(code));
    } else {
      thousandths += 1000;
    }
  });
  return static_cast<int>((thousandths * static_cast<std::uint64_t>(font_size) + 999) / 1000);
}

void write_xml_text(FormatOutput& out, std::string_view bytes) {
  for_each_character(bytes, [&out](char32_t code) {
    if (code == '&') {
      out.write("&amp;");
    } else if (code == '<') {
      out.write("&lt;");
    } else if (code == '>') {
      out.write("&gt;");
    } else if (is_control_character(code)) {
      char spelled[4];
      spell_byte(static_cast<unsigned char>(code), spelled);
      out.write({spelled, sizeof spelled});
    } else {
      char utf8[4];
      out.write({utf8, encode_utf8(code, utf8)});
    }
  });
}

}  // namespace orglist
