// W at the pause after a sheet is listed: the organisation file made from
// the sheet, written as zirk1.txt in the sheet's folder, without a command
// line. An existing zirk1.txt is replaced as --fix replaces it, and kept as
// its backup; a new one takes its name only where the name is free.
#ifndef ORGLIST_APP_SHEET_WRITE_H_
#define ORGLIST_APP_SHEET_WRITE_H_

#include <string>

#include "app/pause.h"
#include "io/byte_stream.h"
#include "organisation/organisation_file.h"
#include "output/messages.h"
#include "output/text_output.h"
#include "platform/platform.h"

namespace orglist {

// The organisation file's name in the folder of `sheet_name`, whose
// folder's part ends at one of `separators`.
std::string organisation_file_beside(const char* sheet_name, const char* separators);

// The offer, a line before the prompt.
void write_write_offer(TextOutput& out, const Messages& messages);

// Whether the line typed at the pause takes the offer: W alone, in either
// case and width.
bool takes_write_offer(const EnteredLine& line);

// Writes the organisation file made from the sheet `source` names, read
// through `file` (at its start), beside it, and says what it wrote or why it
// could not. Its exit status.
int write_beside_sheet(Platform& platform, const OrganisationSource& source, ByteSource& file,
                       TextOutput& out);

}  // namespace orglist

#endif  // ORGLIST_APP_SHEET_WRITE_H_
