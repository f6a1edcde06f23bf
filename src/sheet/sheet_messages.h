// What the program says of a sheet: where it went wrong, and which rows it
// gathered to their colleges.
#ifndef ORGLIST_SHEET_SHEET_MESSAGES_H_
#define ORGLIST_SHEET_SHEET_MESSAGES_H_

#include "output/messages.h"
#include "output/text_output.h"
#include "sheet/sheet_rows.h"
#include "sheet/sheet_source.h"

namespace orglist {

// One line: the sheet `name`, the place (a row and a column of a CSV, a line
// of a JSON), "error:" and what is wrong.
void write_sheet_problem(TextOutput& out, const Messages& messages, const char* name, bool json,
                         const SheetProblem& problem);

// A line for each row kept of those gathered to a college whose first row
// stands before others, and one for the rest.
void write_sheet_moves(TextOutput& out, const Messages& messages, const char* name,
                       const SheetSource& sheet);

}  // namespace orglist

#endif  // ORGLIST_SHEET_SHEET_MESSAGES_H_
