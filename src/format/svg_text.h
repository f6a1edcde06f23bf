// The text of a chart: how wide a name is drawn, and the name written as
// XML text.
#ifndef ORGLIST_FORMAT_SVG_TEXT_H_
#define ORGLIST_FORMAT_SVG_TEXT_H_

#include <string_view>

#include "format/format_output.h"

namespace orglist {

// How wide the Big5 name `bytes` is drawn at `font_size` pixels, in whole
// pixels, as the chart writes it (write_xml_text), measured generously so
// that it fits whichever of the chart's fonts draws it, bold or not: a
// character above ASCII takes one em, as a Chinese character does in every
// Chinese font, and an ASCII character as much as it takes in the widest of
// the common fonts (a W 1.16 em, an i 0.37 em), with a twentieth to spare.
int text_width(std::string_view bytes, int font_size);

// Writes the Big5 name `bytes` as UTF-8 XML text: &, < and > as entities,
// and each control character, which XML cannot hold and a chart cannot
// show, as \xHH, as the listing shows it on a terminal.
void write_xml_text(FormatOutput& out, std::string_view bytes);

}  // namespace orglist

#endif  // ORGLIST_FORMAT_SVG_TEXT_H_
