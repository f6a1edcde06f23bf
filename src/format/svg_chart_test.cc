#include "format/svg_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "format/svg_text.h"
#include "testing/test_support.h"

namespace orglist {
namespace {

using testing::MemorySource;
using testing::RecordingSink;

struct Drawn {
  std::string level;
  int x, y, width, height;
  bool dashed;
  std::string text;
};
struct Segment {
  int x1, y1, x2, y2;
};
struct Drawing {
  ChartResult result;
  std::string svg;
  int width = 0;
  int height = 0;
  std::vector<Drawn> boxes;
  std::vector<Segment> lines;
};

// The value of the attribute `name` in `tag`, "" without one.
std::string attribute(const std::string& tag, const std::string& name) {
  const std::size_t at = tag.find(" " + name + "=\"");
  if (at == std::string::npos) return "";
  const std::size_t from = at + name.size() + 3;
  return tag.substr(from, tag.find('"', from) - from);
}

// The chart of `file`, and what it draws, read back from the SVG.
Drawing draw(const std::string& file) {
  MemorySource source(file);
  OrganisationReader reader(&source);
  RecordingSink sink;
  FormatOutput out(sink);
  Drawing drawing;
  drawing.result = write_svg(reader, out);
  out.flush();
  const std::string& svg = drawing.svg = sink.all();
  int left = 0, top = 0;
  std::istringstream(attribute(svg.substr(0, svg.find('>', svg.find("<svg"))), "viewBox")) >>
      left >> top >> drawing.width >> drawing.height;
  // Each box is <g class="LEVEL"><rect .../><text ...>NAME</text></g>.
  for (std::size_t at = svg.find("<g class=\""); at != std::string::npos;
       at = svg.find("<g class=\"", at + 1)) {
    const std::size_t rect = svg.find("<rect", at);
    const std::string tag = svg.substr(rect, svg.find('>', rect) - rect);
    const std::size_t text = svg.find('>', svg.find("<text", rect)) + 1;
    drawing.boxes.push_back(
        {attribute(svg.substr(at, rect - at), "class"), std::stoi(attribute(tag, "x")),
         std::stoi(attribute(tag, "y")), std::stoi(attribute(tag, "width")),
         std::stoi(attribute(tag, "height")), tag.find("stroke-dasharray") != std::string::npos,
         svg.substr(text, svg.find("</text>", text) - text)});
  }
  // Each line is "M x y H x2" or "M x y V y2".
  for (std::size_t at = svg.find("<path d=\""); at != std::string::npos;
       at = svg.find("<path d=\"", at + 1)) {
    const std::size_t from = at + 9;
    std::istringstream d(svg.substr(from, svg.find('"', from) - from));
    char move, direction;
    int x, y, to;
    while (d >> move >> x >> y >> direction >> to) {
      if (direction == 'H') {
        drawing.lines.push_back({x, y, to, y});
      } else {
        drawing.lines.push_back({x, y, x, to});
      }
    }
  }
  return drawing;
}

// Whether the open spans (from1, to1) and (from2, to2) share a point.
bool overlap(int from1, int to1, int from2, int to2) { return from1 < to2 && from2 < to1; }

// What every chart must be: each box inside the chart and clear of every
// other box, no line through a box, and each box but the school's reached by
// a line: a college at the middle of its top, a department at the middle of
// its left side.
void expect_sound(const Drawing& d) {
  ASSERT_EQ(d.result, ChartResult::kWritten);
  ASSERT_FALSE(d.boxes.empty());
  for (std::size_t i = 0; i < d.boxes.size(); ++i) {
    const Drawn& a = d.boxes[i];
    SCOPED_TRACE("box " + std::to_string(i) + " '" + a.text + "'");
    EXPECT_GE(a.x, 0);
    EXPECT_GE(a.y, 0);
    EXPECT_LE(a.x + a.width, d.width);
    EXPECT_LE(a.y + a.height, d.height);
    for (std::size_t j = i + 1; j < d.boxes.size(); ++j) {
      const Drawn& b = d.boxes[j];
      EXPECT_FALSE(overlap(a.x, a.x + a.width, b.x, b.x + b.width) &&
                   overlap(a.y, a.y + a.height, b.y, b.y + b.height))
          << "overlaps box " << j << " '" << b.text << "'";
    }
    for (const Segment& s : d.lines) {
      // A line may end on a box's edge, never cross into it.
      const bool across_x =
          s.x1 == s.x2 ? a.x < s.x1 && s.x1 < a.x + a.width
                       : overlap(std::min(s.x1, s.x2), std::max(s.x1, s.x2), a.x, a.x + a.width);
      const bool across_y =
          s.y1 == s.y2 ? a.y < s.y1 && s.y1 < a.y + a.height
                       : overlap(std::min(s.y1, s.y2), std::max(s.y1, s.y2), a.y, a.y + a.height);
      EXPECT_FALSE(across_x && across_y)
          << "a line runs through it: " << s.x1 << "," << s.y1 << " to " << s.x2 << "," << s.y2;
    }
    if (a.level == "school") continue;
    const bool college = a.level == "college";
    const int x = college ? a.x + a.width / 2 : a.x;
    const int y = college ? a.y : a.y + a.height / 2;
    bool reached = false;
    for (const Segment& s : d.lines) reached = reached || (s.x2 == x && s.y2 == y);
    EXPECT_TRUE(reached) << "no line reaches it";
  }
}

// A fixed-seed generator of schools.
struct Random {
  std::uint64_t state;
  std::uint32_t next(std::uint32_t bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>(state % bound);
  }
  // Up to `most` bytes of Big5 characters, ASCII letters and the odd W.
  std::string name(std::uint32_t most) {
    std::string name;
    const std::uint32_t length = next(most + 1);
    while (name.size() + 2 <= length) {
      switch (next(4)) {
        case 0:
          name += static_cast<char>('a' + next(26));
          break;
        case 1:
          name += 'W';
          break;
        default:
          name += static_cast<char>(0xA4 + next(0x20));
          name += static_cast<char>(0xA1 + next(0x5E));
      }
    }
    return name;
  }
};

TEST(SvgChartTest, RandomSchoolsDrawSoundly) {
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Random random{seed * 0x9E3779B97F4A7C15ull};
    const std::uint32_t colleges = random.next(seed % 3 == 0 ? 3 : 40);
    const std::string school = random.name(49);
    std::string file = school + "\n" + std::to_string(colleges) + "\n";
    std::size_t names = 1;
    for (std::uint32_t c = 0; c < colleges; ++c) {
      const std::uint32_t departments = random.next(seed % 2 == 0 ? 45 : 8);
      file += random.name(30) + "\n" + std::to_string(departments) + "\n";
      for (std::uint32_t d = 0; d < departments; ++d) file += random.name(49) + "\n";
      names += 1 + departments;
    }
    const Drawing drawing = draw(file);
    expect_sound(drawing);
    EXPECT_EQ(drawing.boxes.size(), names);
  }
}

TEST(SvgChartTest, EdgeCasesDrawSoundly) {
  const struct {
    const char* what;
    std::string file;
    std::size_t boxes;
  } cases[] = {
      {"no colleges", "S\n0\n", 1},
      {"an empty file", "", 1},
      {"colleges without departments", "S\n3\nA\n0\nB\n0\nC\n0\n", 4},
      {"empty names", "\n2\n\n2\n\n\nC\n0\n", 5},
      {"a short file", "S\n3\nC1\n4\nD1\n", 1 + 3 + 3 * 4},
      {"one wide school", std::string(49, 'W') + "\n1\nC\n1\nD\n", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Drawing drawing = draw(c.file);
    expect_sound(drawing);
    EXPECT_EQ(drawing.boxes.size(), c.boxes);
  }
}

TEST(SvgChartTest, NamesAreEscapedAndEmptyOnesDashed) {
  const Drawing d = draw("<A&B>\n2\n\x1B]0;x\x07 \"q\"\n1\n\n\n0\n");
  expect_sound(d);
  ASSERT_EQ(d.boxes.size(), 4u);
  EXPECT_EQ(d.boxes[0].text, "&lt;A&amp;B&gt;");
  EXPECT_EQ(d.boxes[1].text, "\\x1B]0;x\\x07 \"q\"");
  EXPECT_EQ(d.boxes[2].text, "");
  EXPECT_TRUE(d.boxes[2].dashed);
  EXPECT_FALSE(d.boxes[1].dashed);
  EXPECT_NE(d.svg.find("<title>&lt;A&amp;B&gt;</title>"), std::string::npos);
  EXPECT_EQ(d.svg.find('\x1B'), std::string::npos);
}

TEST(SvgChartTest, ARealisticSchoolFillsALandscapePageLegibly) {
  std::string file = "S\n20\n";
  Random random{42};
  for (int c = 0; c < 20; ++c) {
    file += "College " + std::to_string(c) + "\n30\n";
    for (int d = 0; d < 30; ++d) {
      // Four to ten Chinese characters.
      std::string name;
      for (std::uint32_t n = 4 + random.next(7); n > 0; --n) name += "\xBE\xC7";
      file += name + "\n";
    }
  }
  const Drawing d = draw(file);
  expect_sound(d);
  // Landscape, and on A4 its 14-pixel text is at least 4 points high.
  EXPECT_GT(d.width, d.height);
  const double millimetres_a_pixel = std::min(277.0 / d.width, 190.0 / d.height);
  EXPECT_GE(14 * millimetres_a_pixel / 25.4 * 72, 4.0) << d.width << " x " << d.height;
}

TEST(SvgChartTest, MoreNamesThanAChartHoldsWritesNothing) {
  const auto school_of = [](int departments) {
    std::string file = "S\n1\nC\n" + std::to_string(departments) + "\n";
    for (int i = 0; i < departments; ++i) file += "D\n";
    return file;
  };
  EXPECT_EQ(draw(school_of(kMaxChartNames - 2)).result, ChartResult::kWritten);
  const Drawing over = draw(school_of(kMaxChartNames - 1));
  EXPECT_EQ(over.result, ChartResult::kTooLarge);
  EXPECT_EQ(over.svg, "");
  // Counts that call for billions of empty names end at the limit too.
  EXPECT_EQ(draw("S\n2147483647\n").result, ChartResult::kTooLarge);
}

TEST(SvgChartTest, TextIsMeasuredGenerously) {
  EXPECT_EQ(text_width("\xBE\xC7\xAE\xD5", 14), 28);  // 學校: an em each
  EXPECT_EQ(text_width("", 14), 0);
  EXPECT_GE(text_width("W", 100), 100);
  EXPECT_GE(text_width("m", 100), 95);
  EXPECT_GE(text_width("i", 100), 30);
  // A control character is drawn as \xHH.
  EXPECT_EQ(text_width("\x1B", 14), text_width("\\x1B", 14));
  EXPECT_EQ(text_width("\xFF", 14), 14);  // U+FFFD
}

}  // namespace
}  // namespace orglist
