// The organisation listing: one line per school, college and department,
// each a Big5 label for its level followed by the name as read. It is one
// visitor of the walk (walk.h).
#ifndef ORGLIST_ORGANISATION_LISTING_H_
#define ORGLIST_ORGANISATION_LISTING_H_

#include "organisation/organisation_reader.h"
#include "output/text_output.h"

namespace orglist {

// Walks the organisation file from top to bottom and writes the listing to
// `out`, flushing each line before the next line of the file is read. Checks
// nothing: once the reader has failed, the walk goes on to the end of the
// counts already read, writing labels with empty names. Once a write has
// failed nothing more can be shown, and the walk ends.
void print_listing(OrganisationReader& reader, TextOutput& out);

}  // namespace orglist

#endif  // ORGLIST_ORGANISATION_LISTING_H_
