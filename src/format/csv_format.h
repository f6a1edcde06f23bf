// --format=csv: a spreadsheet, one row per department (school, college,
// department), after a header row in the user's language, as a spreadsheet
// on a Traditional Chinese Windows opens it: UTF-8 with a byte order mark,
// CR LF line ends, and a field in double quotes, its quotes doubled, where it
// holds a comma or a double quote (RFC 4180). A college without departments
// has one row with an empty department, and a school without colleges one
// row with the college empty too. A control character, which a spreadsheet
// cannot show and a terminal would act on, is written as \xHH, as the
// listing shows it on a terminal (shown_text.h). A name that starts with =,
// +, -, @, a TAB or a CR, which a spreadsheet takes for a formula, is
// written after a ' that keeps it text; so is one that starts with a ', so
// that a sheet read back (sheet/csv_rows.h) takes off only that '.
#ifndef ORGLIST_FORMAT_CSV_FORMAT_H_
#define ORGLIST_FORMAT_CSV_FORMAT_H_

#include <string_view>

#include "check/check.h"
#include "format/format_output.h"
#include "organisation/organisation_reader.h"
#include "output/messages.h"

namespace orglist {

// Walks what `reader` reads and writes it to `out` as it goes, in constant
// memory whatever the size of the file, with the header in the language of
// `messages`, and says how the walk ended. Once a write has failed, the walk
// ends. `check`, where there is one, checks the file on the way
// (checked_walk.h).
WalkEnd write_csv(OrganisationReader& reader, FormatOutput& out, const Messages& messages,
                  CheckWalk* check = nullptr);

}  // namespace orglist

#endif  // ORGLIST_FORMAT_CSV_FORMAT_H_
