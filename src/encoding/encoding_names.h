// The names of the encodings on the command line, in one table: what
// --input-encoding and --encoding take, and how a command the program
// suggests writes them.
#ifndef ORGLIST_ENCODING_ENCODING_NAMES_H_
#define ORGLIST_ENCODING_ENCODING_NAMES_H_

#include <string_view>

#include "encoding/encodings.h"

namespace orglist {

// The encoding `name` stands for, in any case of letters; false for a name
// that is none.
bool input_encoding_named(std::string_view name, InputEncoding& encoding);
bool output_encoding_named(std::string_view name, OutputEncoding& encoding);

// The name --input-encoding takes for `encoding`, as the help writes it.
const char* name_of(InputEncoding encoding);

}  // namespace orglist

#endif  // ORGLIST_ENCODING_ENCODING_NAMES_H_
