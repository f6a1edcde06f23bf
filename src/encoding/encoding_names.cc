/*
 * Finds encodings by scanning one constant table from the top: by name for the two options, by
 * value for the way back, where the order of rows decides which name is given.
 */
#include "encoding/encoding_names.h"

#include <cstddef>

#include "io/ascii_case.h"

namespace orglist {
namespace {

struct EncodingName {
  const char* name;
  InputEncoding input;
  bool is_output;  // --encoding takes it too
  // Not read where is_output is false.
  OutputEncoding output;
};

// The first name of each encoding is the one the help gives.
constexpr EncodingName kNames[] = {
    {"big5", InputEncoding::kBig5, true, OutputEncoding::kBig5},
    {"cp950", InputEncoding::kBig5, true, OutputEncoding::kBig5},
    {"utf-8", InputEncoding::kUtf8, true, OutputEncoding::kUtf8},
    {"utf8", InputEncoding::kUtf8, true, OutputEncoding::kUtf8},
    {"utf-16", InputEncoding::kUtf16, false, OutputEncoding::kAuto},
    {"utf16", InputEncoding::kUtf16, false, OutputEncoding::kAuto},
    {"auto", InputEncoding::kAuto, false, OutputEncoding::kAuto},
};

}  // namespace

bool input_encoding_named(std::string_view name, InputEncoding& encoding) {
  for (const EncodingName& entry : kNames) {
    if (!same_ignoring_case(name, entry.name)) continue;
    encoding = entry.input;
    return true;
  }
  // `encoding` keeps the value it had.
  return false;
}

bool output_encoding_named(std::string_view name, OutputEncoding& encoding) {
  for (const EncodingName& entry : kNames) {
    // Names such as utf-16 and auto are passed over, so they give false just as unknown ones do.
    if (!entry.is_output || !same_ignoring_case(name, entry.name)) continue;
    encoding = entry.output;
    return true;
  }
  return false;
}

const char* name_of(InputEncoding encoding) {
  for (const EncodingName& entry : kNames) {
    if (entry.input == encoding) return entry.name;
  }
  // Reached only for a value outside the enumeration, as each enumerator has a row.
  return "big5";
}

}  // namespace orglist
