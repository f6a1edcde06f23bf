// --format=svg: the organisation as a chart, one self-contained SVG file in
// UTF-8 (svg_layout.h says where the boxes stand). Each name stands in a box
// sized to it (svg_text.h), in a Traditional Chinese font that Windows, macOS
// and Linux have, or the system's sans-serif; an empty name is an empty box
// with a dashed outline. The chart is its natural size on screen, and a
// browser prints it on one landscape A4 page.
//
// The layout needs every name before the first box is written, so the
// chart holds the names in memory of a fixed size, allocated once: a school
// of more than kMaxChartNames names (the school, the colleges and the
// departments, as the listing would show them) is not drawn at all.
#ifndef ORGLIST_FORMAT_SVG_CHART_H_
#define ORGLIST_FORMAT_SVG_CHART_H_

#include <cstdint>

#include "format/format_output.h"
#include "organisation/organisation_reader.h"

namespace orglist {

inline constexpr std::int32_t kMaxChartNames = 10000;

enum class ChartResult {
  kWritten,   // written to the end, or until a write failed (see out.failed())
  kTooLarge,  // more than kMaxChartNames names; nothing was written
};

// Walks what `reader` reads and writes its chart to `out`; reads no further
// than the name past kMaxChartNames.
ChartResult write_svg(OrganisationReader& reader, FormatOutput& out);

}  // namespace orglist

#endif  // ORGLIST_FORMAT_SVG_CHART_H_
