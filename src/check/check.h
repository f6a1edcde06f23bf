// The check of an organisation file: one visitor of the same walk as the
// listing (walk.h), so it finds what is wrong on exactly the lines the
// listing writes, then a reader of the rest of the file. It finds what the
// listing would not show as the file means it (errors) or shows but was
// probably not meant (warnings), as data: check_messages.h writes them, and
// check_run.h runs the check of a file named on the command line.
#ifndef ORGLIST_CHECK_CHECK_H_
#define ORGLIST_CHECK_CHECK_H_

#include <cstdint>

#include "check/check_findings.h"
#include "check/line_fixes.h"
#include "encoding/input_encoding.h"
#include "organisation/organisation_reader.h"

namespace orglist {

// What the check of one file found.
struct CheckResult {
  FindingList findings;              // in line order
  std::int64_t colleges_listed = 0;  // names the listing would show
  std::int64_t departments_listed = 0;
  // What the file was found to be; where not Big5, it was read converted.
  FoundEncoding read_as = FoundEncoding::kBig5;
  // The counts and blank lines that, changed, make the file's structure read
  // as meant (count_diagnosis.h); empty where none is needed, where no such
  // changes explain the file, and where a count is due on a line that holds
  // no number, which no change of these mends. Set to start after a line
  // before the check (LineFixes::start_after), it holds the changes past it.
  LineFixes fixes;
  // Checked without the count diagnosis, something was found that it may
  // explain otherwise: the file is to be checked again with it.
  bool needs_diagnosis = false;
};

// Checks what `reader` reads, to the end of the file, into `result`, which
// starts empty but for where its fixes start. `converter`, where the file is read in another
// encoding through it, tells what it could not convert. Without `diagnose`, the counts and blank
// lines that put the file off are not looked for, which costs most of the check: a file whose walk
// finds nothing they could explain is checked in full, and of any other result.needs_diagnosis says
// that it must be checked again with them.
void check_organisation(OrganisationReader& reader, const ConvertingSource* converter,
                        CheckResult& result, bool diagnose = true);

}  // namespace orglist

#endif  // ORGLIST_CHECK_CHECK_H_
