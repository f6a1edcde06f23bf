// Which organisation file a run reads, and what it is saved in.
#ifndef ORGLIST_ORGANISATION_ORGANISATION_FILE_H_
#define ORGLIST_ORGANISATION_ORGANISATION_FILE_H_

#include "encoding/encodings.h"

namespace orglist {

// Looked up in the current directory when the command line names no file.
inline constexpr char kOrganisationFileName[] = "zirk1.txt";

// What the file is saved in; input_encoding.h says how each is read.
struct OrganisationSource {
  // A named file, or standard input shown as `name`.
  constexpr OrganisationSource(
      const char* name = kOrganisationFileName,  // NOLINT: a name is a source
      bool standard_input = false)
      : name(name), standard_input(standard_input) {}

  const char* name;     // as the command line gave it, and messages show it
  bool standard_input;  // "-": standard input holds the organisation
  // What it is read as: by default, as what it turns out to be.
  InputEncoding input_encoding = InputEncoding::kAuto;
};

}  // namespace orglist

#endif  // ORGLIST_ORGANISATION_ORGANISATION_FILE_H_
