// Which organisation file a run reads.
#ifndef ORGLIST_ORGANISATION_FILE_H_
#define ORGLIST_ORGANISATION_FILE_H_

namespace orglist {

// Looked up in the current directory when the command line names no file.
inline constexpr char kOrganisationFileName[] = "zirk1.txt";

struct OrganisationSource {
  // A named file, or standard input shown as `name`.
  constexpr OrganisationSource(
      const char* name = kOrganisationFileName,  // NOLINT: a name is a source
      bool standard_input = false)
      : name(name), standard_input(standard_input) {}

  const char* name;     // as the command line gave it, and messages show it
  bool standard_input;  // "-": standard input holds the organisation
};

}  // namespace orglist

#endif  // ORGLIST_ORGANISATION_FILE_H_
