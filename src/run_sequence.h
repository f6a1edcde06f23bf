// The run from start to end: open the organisation file, write the listing or
// the failure message, write the prompt, wait for Enter, close the file.
#ifndef ORGLIST_RUN_SEQUENCE_H_
#define ORGLIST_RUN_SEQUENCE_H_

#include "byte_stream.h"
#include "organisation_file.h"
#include "platform.h"
#include "text_output.h"

namespace orglist {

// What a listing run does; the defaults are the program run without arguments.
struct ListingOptions {
  const char* file_name = kOrganisationFileName;
  bool pause = true;  // write the prompt and wait for Enter at the end
};

// Lists the organisation file on `platform` and returns the exit status.
int run_organisation_listing(Platform& platform, const ListingOptions& options = {});

// The closing pause: flushes `out`, then reads one line of `input` as text,
// up to and including its first LF, keeping at most 49 bytes. A 50th byte
// other than LF, and the rest of its line, are left unread: a byte looked at
// beyond what is kept is given back where the input can take it back. On an
// interactive input the whole line is read instead and what is not kept is
// dropped, so that nothing typed reaches whoever reads the terminal next.
// Ends at once at the end of the input or when it cannot be read. Reads one
// byte at a time, so nothing beyond the line is taken from `input`.
void wait_for_enter(TextOutput& out, ByteSource& input);

}  // namespace orglist

#endif  // ORGLIST_RUN_SEQUENCE_H_
