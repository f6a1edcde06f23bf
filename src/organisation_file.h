// The organisation file a run reads when the command line names none.
#ifndef ORGLIST_ORGANISATION_FILE_H_
#define ORGLIST_ORGANISATION_FILE_H_

namespace orglist {

// Looked up in the current directory.
inline constexpr char kOrganisationFileName[] = "zirk1.txt";

}  // namespace orglist

#endif  // ORGLIST_ORGANISATION_FILE_H_
