// The run from start to end: open the organisation file, read it as Big5 or
// converted to Big5 as its input encoding says, write the listing or the
// failure message, write the prompt, wait for Enter, close the file.
#ifndef ORGLIST_APP_RUN_SEQUENCE_H_
#define ORGLIST_APP_RUN_SEQUENCE_H_

#include "organisation/organisation_file.h"
#include "output/text_output.h"
#include "platform/platform.h"

namespace orglist {

// What a listing run does; the defaults are the program run without arguments.
struct ListingOptions {
  OrganisationSource source;  // which file, and what it is saved in
  bool pause = true;          // write the prompt and wait for Enter at the end
};

// Lists the organisation file on `platform` and returns the exit status.
int run_organisation_listing(Platform& platform, const ListingOptions& options = {});

}  // namespace orglist

#endif  // ORGLIST_APP_RUN_SEQUENCE_H_
