// The file formats --format writes the organisation in: what the walk reads,
// as UTF-8, for other programs (a chart, a spreadsheet, a data file).
#ifndef ORGLIST_FORMAT_FORMATS_H_
#define ORGLIST_FORMAT_FORMATS_H_

#include <string_view>

#include "io/ascii_case.h"

namespace orglist {

enum class Format {
  kNone,  // no --format: the listing
  kSvg,   // an organisation chart (svg_chart.h)
  kCsv,   // one row per department (csv_format.h)
  kJson,  // the school, its colleges and their departments (json_format.h)
  kText,  // the organisation file itself, its counts made right
};

// The format `name` stands for (svg, csv, json or text, in any case of letters);
// false for a name that is none.
constexpr bool format_named(std::string_view name, Format& format) {
  constexpr struct {
    std::string_view name;
    Format format;
  } kNames[] = {{"svg", Format::kSvg},
                {"csv", Format::kCsv},
                {"json", Format::kJson},
                {"text", Format::kText}};
  for (const auto& entry : kNames) {
    if (!same_ignoring_case(name, entry.name)) continue;
    format = entry.format;
    return true;
  }
  return false;
}

}  // namespace orglist

#endif  // ORGLIST_FORMAT_FORMATS_H_
