// The command line: what the user asked the program to do.
#ifndef ORGLIST_APP_COMMAND_LINE_H_
#define ORGLIST_APP_COMMAND_LINE_H_

#include "encoding/encodings.h"
#include "format/formats.h"
#include "organisation/organisation_file.h"

namespace orglist {

enum class Action {
  kList,        // list the file, then pause unless told not to
  kCheck,       // report what is wrong with the file
  kFix,         // make the changes the check is certain of in the file itself
  kFormat,      // write the organisation in `format`
  kHelp,        // describe the command line
  kVersion,     // name the program's version
  kUsageError,  // the command line is wrong; `problem` and `word` say how
};

struct CommandLine {
  Action action = Action::kList;
  OrganisationSource source;
  bool pause = true;
  OutputEncoding encoding = OutputEncoding::kAuto;
  Format format = Format::kNone;
  const char* problem = "";  // for kUsageError, such as "unknown option"
  const char* word = "";     // the word of the command line that it is about
};

// Reads the words after the program's name. Options may come before or after
// the file name; "--" ends them. The file name "-" stands for standard input,
// unless it comes after "--". `slash_options` also takes "/?" for help.
// "--input-encoding=VALUE", "--input-encoding VALUE" and "-i VALUE" set
// source.input_encoding (big5, utf-8, utf-16 or auto), for a listing, a
// check, a fix and a format alike. "--fix" goes neither with "--check" nor
// with standard input, which cannot be replaced. "--format=VALUE" and
// "--format VALUE" (svg, csv or json) ask for kFormat, which goes with
// neither "--check" nor "--fix".
CommandLine parse_command_line(int argc, const char* const* argv, bool slash_options);

}  // namespace orglist

#endif  // ORGLIST_APP_COMMAND_LINE_H_
