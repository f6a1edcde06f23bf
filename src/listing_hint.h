// A word for the person at a terminal after a listing: the listing itself
// checks nothing and says nothing, so that its output stays exactly what
// callers rely on. Standard error, where a person sees it, can tell them that
// the file has mistakes, or why it could not be opened.
#ifndef ORGLIST_LISTING_HINT_H_
#define ORGLIST_LISTING_HINT_H_

#include "open_result.h"
#include "organisation_file.h"
#include "platform.h"

namespace orglist {

// When standard error is a terminal or console, writes one line there: why
// `source` could not be opened (`opened` failed), or, for a regular file that
// the check would find errors in, that it has them and the command that shows
// them. Writes nothing otherwise, and nothing to standard output. Reads the
// file again from its start for the check, so a stream (a pipe, standard
// input) gets no such line.
void write_listing_hint(Platform& platform, const OrganisationSource& source,
                        const OpenResult& opened, bool file_is_regular);

}  // namespace orglist

#endif  // ORGLIST_LISTING_HINT_H_
