/*
 * Draws an organisation as an SVG chart in two passes, since the place of a box depends on the
 * sizes of the others. During the walk, ChartNames copies each name it is handed, measures its box
 * and records which departments belong to which college. Its write then has lay_out_chart place
 * the boxes, and emits the connecting lines before the boxes themselves. Arrays indexed by college
 * or by department, in walk order, carry the data from one pass to the other. Too many names end
 * the walk early and leave the output untouched.
 */
#include "format/svg_chart.h"

#include <algorithm>
#include <memory>
#include <span>

#include "encoding/digits.h"
#include "format/name_text.h"
#include "format/svg_layout.h"
#include "format/svg_text.h"
#include "organisation/walk.h"

namespace orglist {
namespace {

using namespace chart;

// The family names are in single quotes because the list is written inside a double-quoted
// attribute.
constexpr char kFonts[] =
    "'Microsoft JhengHei','PingFang TC','Noto Sans CJK TC','Noto Sans TC','Source Han Sans TC',"
    "'Heiti TC',sans-serif";

// The padding counts once for each side. The minimum gives an empty name, whose text width is 0, a
// box that can still be seen.
int box_width(std::string_view name, int font_size) {
  return std::max(kMinBoxWidth, text_width(name, font_size) + 2 * kPadding);
}

// Every name of the organisation and its box, in room allocated once.
class ChartNames final : public OrganisationVisitor {
 public:
  // Each array has room for the whole limit, as the split between colleges and departments is
  // unknown until the walk ends. The widths start uninitialised, so entries are read only below
  // the matching count.
  ChartNames()
      : college_names_(new NameBuffer[kMaxChartNames]),
        department_names_(new NameBuffer[kMaxChartNames]),
        colleges_(new ChartCollege[kMaxChartNames]),
        department_widths_(new int[kMaxChartNames]),
        college_boxes_(new Box[kMaxChartNames]),
        department_boxes_(new Box[kMaxChartNames]) {}

  bool on_name(const NamePlace& place, Name name, const LastRead&) override {
    // Counted before anything is stored, and over all levels together, so no index below can reach
    // the end of its array. The 10,000th name is kept; the next one returns false, which ends the
    // walk.
    if (++names_ > kMaxChartNames) {
      too_large_ = true;
      return false;
    }
    switch (place.level) {
      case Level::kSchool:
        keep_name(name, school_name_);
        school_width_ = box_width(name.text(), kSchoolFontSize);
        break;
      case Level::kCollege:
        keep_name(name, college_names_[college_count_]);
        // The college's departments will start at the next free department index, and their number
        // grows from 0 as they arrive. Colleges of 3 and 2 departments get the first indices 0 and
        // 3.
        colleges_[college_count_] = {box_width(name.text(), kFontSize), department_count_, 0};
        ++college_count_;
        break;
      case Level::kDepartment:
        keep_name(name, department_names_[department_count_]);
        department_widths_[department_count_] = box_width(name.text(), kFontSize);
        ++department_count_;
        // A department belongs to the latest college, so the walk has to report a college before
        // its departments.
        ++colleges_[college_count_ - 1].departments;
        break;
    }
    return true;
  }

  bool too_large() const { return too_large_; }

  void write(FormatOutput& out);

 private:
  void write_lines(FormatOutput& out, const ChartPlacement& placement) const;
  void write_department_lines(FormatOutput& out, const ChartPlacement& placement,
                              std::int32_t college) const;

  std::int32_t names_ = 0;
  bool too_large_ = false;
  // Zeroed, so that name_bytes finds a NUL at once and gives an empty name if none was kept.
  NameBuffer school_name_{};
  int school_width_ = 0;
  std::int32_t college_count_ = 0;
  std::int32_t department_count_ = 0;
  std::unique_ptr<NameBuffer[]> college_names_;
  std::unique_ptr<NameBuffer[]> department_names_;
  std::unique_ptr<ChartCollege[]> colleges_;
  std::unique_ptr<int[]> department_widths_;
  // Filled by lay_out_chart within write; they hold nothing usable before that.
  std::unique_ptr<Box[]> college_boxes_;
  std::unique_ptr<Box[]> department_boxes_;
};

void write_number(FormatOutput& out, std::int64_t number) {
  char digits[kMaxDecimalChars];
  char* const end = digits + sizeof digits;
  // The digits end at the buffer's end, so their start depends on their number and the length is
  // the distance between the two.
  const char* start = write_decimal(number, end);
  out.write({start, static_cast<std::size_t>(end - start)});
}

// `tenths` tenths of a pixel, as "12" or "12.5".
void write_tenths(FormatOutput& out, std::int64_t tenths) {
  // The value must not be negative: its remainder would be negative too, and give a character
  // below '0'.
  write_number(out, tenths / 10);
  if (tenths % 10 != 0) {
    out.put('.');
    out.put(static_cast<char>('0' + tenths % 10));
  }
}

// One segment of a line, after the segments before it: "M x y V y2" or
// "M x y H x2".
void write_segment(FormatOutput& out, int x, int y, char direction, int to, bool first = false) {
  out.write(first ? "M" : " M");
  write_number(out, x);
  out.put(' ');
  write_number(out, y);
  out.put(' ');
  out.put(direction);
  write_number(out, to);
}

// Both round down to a whole pixel: a box at x 10, 101 wide, has its centre at 60. Lines that are
// to meet take their ends from the same function, so they join exactly.
int middle_of(const Box& box) { return box.y + box.height / 2; }
int centre_of(const Box& box) { return box.x + box.width / 2; }

// font_size only places the baseline. The size drawn comes from text_attributes or, where that is
// empty, from the group opened in ChartNames::write, so a change of size has to be made in both.
struct BoxStyle {
  const char* level;  // the class of the box's group
  const char* fill;
  const char* stroke;
  int font_size;
  const char* text_attributes;  // beyond the group's
};

constexpr BoxStyle kSchoolStyle = {"school", "#1f4e79", "#1f4e79", kSchoolFontSize,
                                   " font-size=\"18\" font-weight=\"bold\" fill=\"#ffffff\""};
constexpr BoxStyle kCollegeStyle = {"college", "#dce9f5", "#2e6da4", kFontSize, ""};
constexpr BoxStyle kDepartmentStyle = {"department", "#ffffff", "#7f9db9", kFontSize, ""};

// One box with its name, centred in it.
void write_box(FormatOutput& out, const Box& box, const NameBuffer& name, const BoxStyle& style) {
  const std::string_view bytes = name_bytes(name);
  out.write("<g class=\"");
  out.write(style.level);
  out.write("\"><rect x=\"");
  write_number(out, box.x);
  out.write("\" y=\"");
  write_number(out, box.y);
  out.write("\" width=\"");
  write_number(out, box.width);
  out.write("\" height=\"");
  write_number(out, box.height);
  out.write("\" rx=\"4\" fill=\"");
  out.write(style.fill);
  out.write("\" stroke=\"");
  out.write(style.stroke);
  out.write(bytes.empty() ? "\" stroke-dasharray=\"4 3\"/><text x=\"" : "\"/><text x=\"");
  // Tenths keep the half pixel of an odd width: x 10 and width 101 make 605, written as 60.5. The
  // group's text-anchor makes this the middle of the text. The baseline lies 0.35 of the font size
  // below the box's middle, 4.9 pixels for a size of 14.
  write_tenths(out, std::int64_t{box.x} * 10 + std::int64_t{box.width} * 5);
  out.write("\" y=\"");
  // The baseline, so that the middle of a line of text is the box's.
  write_tenths(out,
               std::int64_t{box.y} * 10 + std::int64_t{box.height} * 5 + style.font_size * 7 / 2);
  out.put('"');
  out.write(style.text_attributes);
  out.put('>');
  write_xml_text(out, bytes);
  out.write("</text></g>\n");
}

void ChartNames::write_lines(FormatOutput& out, const ChartPlacement& placement) const {
  // Without a college there is no first box for bus_of to read.
  if (college_count_ == 0) return;
  const int trunk = kMargin + kTrunkX;
  const int school_centre = centre_of(placement.school);
  // The y of a row's horizontal line, taken from the row's first college, so the colleges of a row
  // must share one top.
  const auto bus_of = [&](std::int32_t row) {
    return college_boxes_[row * placement.per_row].y - kBusAbove;
  };
  out.write("<path d=\"");
  write_segment(out, school_centre, placement.school.y + placement.school.height, 'V', bus_of(0),
                true);
  // Several rows are joined by one vertical trunk, from the first row's line down to the last's.
  if (placement.rows > 1) write_segment(out, trunk, bus_of(0), 'V', bus_of(placement.rows - 1));
  for (std::int32_t row = 0; row < placement.rows; ++row) {
    const std::int32_t first = row * placement.per_row;
    // The last row may be short: 10 colleges at 4 a row give the third row the indices 8 to 9.
    const std::int32_t last = std::min(college_count_, first + placement.per_row) - 1;
    int from = placement.rows > 1 ? trunk : centre_of(college_boxes_[first]);
    int to = centre_of(college_boxes_[last]);
    // The school's stem comes down on the first row's line, which is stretched to reach it where
    // the colleges lie to one side. With a single college centred at 80 and the school at 200, it
    // runs from 80 to 200.
    if (row == 0) {
      from = std::min(from, school_centre);
      to = std::max(to, school_centre);
    }
    write_segment(out, from, bus_of(row), 'H', to);
    for (std::int32_t c = first; c <= last; ++c) {
      const Box& box = college_boxes_[c];
      write_segment(out, centre_of(box), bus_of(row), 'V', box.y);
    }
  }
  out.write("\"/>\n");
}

void ChartNames::write_department_lines(FormatOutput& out, const ChartPlacement& placement,
                                        std::int32_t college) const {
  const ChartCollege& shape = colleges_[college];
  if (shape.departments == 0) return;
  const Box& box = college_boxes_[college];
  const Box* departments = &department_boxes_[shape.first];
  const int bus = box.y + box.height + kDepartmentBus;
  const int back = kIndent - kSpine;  // from a department's box back to its spine
  // The index of the first department in the last column: 7 departments at 3 a column give 6 / 3 *
  // 3 = 6, and 6 departments give 3. It is 0 when one column holds them all, and no horizontal
  // line is needed.
  const std::int32_t last_column_start =
      (shape.departments - 1) / placement.per_column * placement.per_column;
  out.write("<path d=\"");
  // The stem leaves the college's bottom edge above the first column's spine, not at the box's
  // centre.
  write_segment(out, departments[0].x - back, box.y + box.height, 'V', bus, true);
  if (last_column_start > 0) {
    write_segment(out, departments[0].x - back, bus, 'H', departments[last_column_start].x - back);
  }
  for (std::int32_t from = 0; from < shape.departments; from += placement.per_column) {
    const std::int32_t to = std::min(shape.departments, from + placement.per_column);
    const int spine = departments[from].x - back;
    // The spine stops at the middle of the column's last department, where the last branch leaves
    // it, so a short column gets a short spine.
    write_segment(out, spine, bus, 'V', middle_of(departments[to - 1]));
    for (std::int32_t d = from; d < to; ++d) {
      write_segment(out, spine, middle_of(departments[d]), 'H', departments[d].x);
    }
  }
  out.write("\"/>\n");
}

void ChartNames::write(FormatOutput& out) {
  const ChartShape shape{school_width_,
                         {colleges_.get(), static_cast<std::size_t>(college_count_)},
                         {department_widths_.get(), static_cast<std::size_t>(department_count_)}};
  // This has to come before any drawing: it fills both box arrays and gives the chart's size,
  // which the opening tag needs.
  const ChartPlacement placement =
      lay_out_chart(shape, {college_boxes_.get(), static_cast<std::size_t>(college_count_)},
                    {department_boxes_.get(), static_cast<std::size_t>(department_count_)});
  out.write(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"");
  write_number(out, placement.width);
  out.write("\" height=\"");
  write_number(out, placement.height);
  out.write("\" viewBox=\"0 0 ");
  write_number(out, placement.width);
  out.put(' ');
  write_number(out, placement.height);
  out.write("\">\n<title>");
  write_xml_text(out, name_bytes(school_name_));
  // Printed, the chart fills one landscape A4 page.
  out.write(
      "</title>\n<style>@page{size:A4 landscape;margin:10mm}"
      "@media print{svg{width:277mm;height:190mm}}</style>\n"
      "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
      "<g fill=\"none\" stroke=\"#8797a8\" stroke-width=\"1.5\">\n");
  // SVG paints in document order, so the filled boxes written later cover any line beneath them.
  write_lines(out, placement);
  // A failed write is noticed between colleges, which spares formatting the rest; the failure
  // stays in `out` for the caller.
  for (std::int32_t c = 0; c < college_count_ && !out.failed(); ++c) {
    write_department_lines(out, placement, c);
  }
  out.write("</g>\n<g font-family=\"");
  out.write(kFonts);
  out.write("\" font-size=\"14\" text-anchor=\"middle\" fill=\"#1b2a3a\">\n");
  write_box(out, placement.school, school_name_, kSchoolStyle);
  for (std::int32_t c = 0; c < college_count_ && !out.failed(); ++c) {
    write_box(out, college_boxes_[c], college_names_[c], kCollegeStyle);
    const ChartCollege& college = colleges_[c];
    // on_name appends departments in walk order, so a college's own are one unbroken run from
    // `first`.
    for (std::int32_t d = college.first; d < college.first + college.departments; ++d) {
      write_box(out, department_boxes_[d], department_names_[d], kDepartmentStyle);
    }
  }
  out.write("</g>\n</svg>\n");
}

}  // namespace

ChartResult write_svg(OrganisationReader& reader, FormatOutput& out) {
  ChartNames names;
  walk_organisation(reader, names);
  // Checked before the first write, so a chart that is refused leaves no partial file.
  if (names.too_large()) return ChartResult::kTooLarge;
  names.write(out);
  return ChartResult::kWritten;
}

}  // namespace orglist
