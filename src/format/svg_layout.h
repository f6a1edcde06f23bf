// Where each box of an organisation chart stands. The school is at the top,
// in the middle; its colleges stand under it in rows, each row joined to the
// school by a line above it (with several rows, through a trunk down the
// left edge); each college's departments stand under the college in one
// column, or in several side by side when that lets the chart fill a page
// better, each column joined to the college by a spine on its left. No box
// overlaps another, and no line runs through a box.
//
// How many colleges make a row and how many departments a column is chosen
// so that the chart, scaled to fit a landscape A4 page (277 by 190 mm inside
// margins of 10 mm), comes out as large as it can, preferring fewer columns
// under a college where the size is nearly the same.
//
// Sizes are in pixels, the chart's user units.
#ifndef ORGLIST_FORMAT_SVG_LAYOUT_H_
#define ORGLIST_FORMAT_SVG_LAYOUT_H_

#include <cstdint>
#include <span>

namespace orglist {

namespace chart {

inline constexpr int kSchoolFontSize = 18;
inline constexpr int kFontSize = 14;  // colleges and departments
inline constexpr int kPadding = 8;    // between a name and its box's sides
inline constexpr int kMinBoxWidth = 48;
inline constexpr int kSchoolHeight = 38;
inline constexpr int kCollegeHeight = 28;
inline constexpr int kDepartmentHeight = 24;

inline constexpr int kMargin = 16;            // around the chart
inline constexpr int kSchoolGap = 40;         // from the school down to the first row
inline constexpr int kBusAbove = 18;          // from a row's line down to its colleges
inline constexpr int kRowGap = 40;            // between rows
inline constexpr int kColumnGap = 20;         // between the colleges of a row
inline constexpr int kTrunkX = 6;             // the trunk, from the left margin
inline constexpr int kTrunkSpace = 22;        // the rows, with a trunk, from the left margin
inline constexpr int kDepartmentGap = 14;     // from a college down to its departments
inline constexpr int kDepartmentBus = 7;      // from a college down to the line to its columns
inline constexpr int kDepartmentSpacing = 6;  // between departments of a column
inline constexpr int kSpine = 7;              // a column's spine, from its left
inline constexpr int kIndent = 14;            // a column's departments, from its left
inline constexpr int kSubColumnGap = 12;      // between the columns of one college

inline constexpr int kMinPerColumn = 5;    // departments, unless a college has fewer
inline constexpr int kMaxSubColumns = 40;  // columns under one college

// The printable part of a landscape A4 page, in millimetres.
inline constexpr double kPageWidth = 277;
inline constexpr double kPageHeight = 190;

}  // namespace chart

struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct ChartCollege {
  int width = 0;           // its box's width
  std::int32_t first = 0;  // its first department, in the chart's departments
  std::int32_t departments = 0;
};

// What the layout needs of an organisation: the width of each box.
struct ChartShape {
  int school_width = 0;
  std::span<const ChartCollege> colleges;
  std::span<const int> department_widths;  // of every department, college by college
};

struct ChartPlacement {
  int width = 0;  // of the whole chart
  int height = 0;
  int per_row = 0;     // colleges in a full row
  int per_column = 0;  // departments in a full column (0 without departments)
  int rows = 0;
  Box school;
};

// Places the boxes of `shape`: each college's box in `colleges` and each
// department's in `departments`, which have as many places as `shape` has
// of each.
ChartPlacement lay_out_chart(const ChartShape& shape, std::span<Box> colleges,
                             std::span<Box> departments);

}  // namespace orglist

#endif  // ORGLIST_FORMAT_SVG_LAYOUT_H_
