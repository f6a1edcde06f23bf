// --format=json: the organisation as one JSON object,
//   {"school": "...", "colleges": [{"name": "...", "departments": ["...", ...]}, ...]}
// laid out with two spaces a level, as most tools write it. Names are the
// walk's, in its order, as UTF-8 (name_text.h). Every control character is
// escaped (\n, \t, \u001B and so on, DEL and C1 as \u007F to \u009F), and
// so are quotes and backslashes, so the output is valid JSON for any file
// and cannot act on a terminal. Line ends are LF.
#ifndef ORGLIST_FORMAT_JSON_FORMAT_H_
#define ORGLIST_FORMAT_JSON_FORMAT_H_

#include "check/check.h"
#include "format/format_output.h"
#include "organisation/organisation_reader.h"

namespace orglist {

// Walks what `reader` reads and writes it to `out` as it goes, in constant
// memory whatever the size of the file, and says how the walk ended. Once a
// write has failed, the walk ends. `check`, where there is one, checks the
// file on the way (checked_walk.h).
WalkEnd write_json(OrganisationReader& reader, FormatOutput& out, CheckWalk* check = nullptr);

}  // namespace orglist

#endif  // ORGLIST_FORMAT_JSON_FORMAT_H_
