#include "format/svg_layout.h"

#include <algorithm>

namespace orglist {
namespace {

using namespace chart;

// The room a college takes with its departments, `per_column` a column.
Box block_of(const ChartShape& shape, const ChartCollege& college, int per_column) {
  if (college.departments == 0) return {0, 0, college.width, kCollegeHeight};
  const std::span<const int> widths =
      shape.department_widths.subspan(college.first, college.departments);
  int columns_width = 0;
  for (std::size_t from = 0; from < widths.size(); from += per_column) {
    const std::size_t to = std::min(widths.size(), from + per_column);
    const int widest = *std::max_element(widths.begin() + from, widths.begin() + to);
    if (from > 0) columns_width += kSubColumnGap;
    columns_width += kIndent + widest;
  }
  const int rows = std::min(college.departments, per_column);
  return {
      0, 0, std::max(college.width, columns_width),
      kCollegeHeight + kDepartmentGap + rows * kDepartmentHeight + (rows - 1) * kDepartmentSpacing};
}

struct Extent {
  int width;
  int height;
  int rows;
};

// The size of the chart whose colleges take the room `blocks` gives, in rows
// of `per_row`.
Extent extent_of(int school_width, std::span<const Box> blocks, int per_row) {
  const int colleges = static_cast<int>(blocks.size());
  if (colleges == 0) {
    return {2 * kMargin + school_width, 2 * kMargin + kSchoolHeight, 0};
  }
  const int rows = (colleges + per_row - 1) / per_row;
  int widest_row = 0;
  int heights = 0;
  for (int from = 0; from < colleges; from += per_row) {
    const int to = std::min(colleges, from + per_row);
    int width = (to - from - 1) * kColumnGap;
    int height = 0;
    for (int c = from; c < to; ++c) {
      width += blocks[c].width;
      height = std::max(height, blocks[c].height);
    }
    widest_row = std::max(widest_row, width);
    heights += height;
  }
  const int left = kMargin + (rows > 1 ? kTrunkSpace : 0);
  return {std::max(left + widest_row, kMargin + school_width) + kMargin,
          kMargin + kSchoolHeight + kSchoolGap + heights + (rows - 1) * kRowGap + kMargin, rows};
}

// How large the chart comes out on the page.
double scale_of(const Extent& extent) {
  return std::min(kPageWidth / extent.width, kPageHeight / extent.height);
}

// Calls `each(per_column)` for each number of departments a column that is
// worth trying: the fewest columns under the largest college, down to
// kMinPerColumn departments a column or kMaxSubColumns columns.
template <typename Each>
void for_each_per_column(int most_departments, Each&& each) {
  if (most_departments == 0) {
    each(1);
    return;
  }
  int last = 0;
  for (int columns = 1; columns <= kMaxSubColumns; ++columns) {
    const int per_column = (most_departments + columns - 1) / columns;
    if (per_column < std::min(most_departments, kMinPerColumn)) break;
    if (per_column != last) each(per_column);
    last = per_column;
  }
}

// Calls `each(per_row)` for each number of colleges a row that gives another
// number of rows, from one row down.
template <typename Each>
void for_each_per_row(int colleges, Each&& each) {
  if (colleges == 0) {
    each(1);
    return;
  }
  int last = 0;
  for (int rows = 1; rows <= colleges; ++rows) {
    const int per_row = (colleges + rows - 1) / rows;
    if (per_row != last) each(per_row);
    last = per_row;
  }
}

}  // namespace

ChartPlacement lay_out_chart(const ChartShape& shape, std::span<Box> colleges,
                             std::span<Box> departments) {
  int most = 0;
  for (const ChartCollege& college : shape.colleges) most = std::max(most, college.departments);
  // The college boxes hold each college's room while the sizes are tried.
  const auto blocks_for = [&](int per_column) {
    for (std::size_t c = 0; c < shape.colleges.size(); ++c) {
      colleges[c] = block_of(shape, shape.colleges[c], per_column);
    }
  };
  double best = 0;
  for_each_per_column(most, [&](int per_column) {
    blocks_for(per_column);
    for_each_per_row(static_cast<int>(shape.colleges.size()), [&](int per_row) {
      best = std::max(best, scale_of(extent_of(shape.school_width, colleges, per_row)));
    });
  });
  // Nearly as large with fewer columns under a college, or fewer rows, is
  // better: the first that comes within 2% of the best.
  int chosen_column = 0;
  int chosen_row = 0;
  for_each_per_column(most, [&](int per_column) {
    if (chosen_column != 0) return;
    blocks_for(per_column);
    for_each_per_row(static_cast<int>(shape.colleges.size()), [&](int per_row) {
      if (chosen_row == 0 &&
          scale_of(extent_of(shape.school_width, colleges, per_row)) >= 0.98 * best) {
        chosen_column = per_column;
        chosen_row = per_row;
      }
    });
  });
  blocks_for(chosen_column);
  const Extent extent = extent_of(shape.school_width, colleges, chosen_row);

  ChartPlacement placement;
  placement.width = extent.width;
  placement.height = extent.height;
  placement.rows = extent.rows;
  placement.per_row = chosen_row;
  placement.per_column = most > 0 ? chosen_column : 0;
  placement.school = {(extent.width - shape.school_width) / 2, kMargin, shape.school_width,
                      kSchoolHeight};

  const int count = static_cast<int>(shape.colleges.size());
  const int left = kMargin + (extent.rows > 1 ? kTrunkSpace : 0);
  int top = kMargin + kSchoolHeight + kSchoolGap;
  for (int from = 0; from < count; from += chosen_row) {
    const int to = std::min(count, from + chosen_row);
    int x = left;
    int row_height = 0;
    for (int c = from; c < to; ++c) {
      const Box block = colleges[c];
      const ChartCollege& college = shape.colleges[c];
      colleges[c] = {x, top, college.width, kCollegeHeight};
      int column_x = x;
      for (int from_d = 0; from_d < college.departments; from_d += chosen_column) {
        const int to_d = std::min(college.departments, from_d + chosen_column);
        int widest = 0;
        for (int d = from_d; d < to_d; ++d) {
          const int width = shape.department_widths[college.first + d];
          widest = std::max(widest, width);
          departments[college.first + d] = {
              column_x + kIndent,
              top + kCollegeHeight + kDepartmentGap +
                  (d - from_d) * (kDepartmentHeight + kDepartmentSpacing),
              width, kDepartmentHeight};
        }
        column_x += kIndent + widest + kSubColumnGap;
      }
      row_height = std::max(row_height, block.height);
      x += block.width + kColumnGap;
    }
    top += row_height + kRowGap;
  }
  return placement;
}

}  // namespace orglist
