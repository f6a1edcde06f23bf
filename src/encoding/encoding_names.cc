#include "encoding/encoding_names.h"

#include <cstddef>

namespace orglist {
namespace {

struct EncodingName {
  const char* name;
  InputEncoding input;
  bool is_output;  // --encoding takes it too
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

bool same_name(std::string_view given, std::string_view name) {
  if (given.size() != name.size()) return false;
  for (std::size_t i = 0; i < given.size(); ++i) {
    char c = given[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != name[i]) return false;
  }
  return true;
}

}  // namespace

bool input_encoding_named(std::string_view name, InputEncoding& encoding) {
  for (const EncodingName& entry : kNames) {
    if (!same_name(name, entry.name)) continue;
    encoding = entry.input;
    return true;
  }
  return false;
}

bool output_encoding_named(std::string_view name, OutputEncoding& encoding) {
  for (const EncodingName& entry : kNames) {
    if (!entry.is_output || !same_name(name, entry.name)) continue;
    encoding = entry.output;
    return true;
  }
  return false;
}

const char* name_of(InputEncoding encoding) {
  for (const EncodingName& entry : kNames) {
    if (entry.input == encoding) return entry.name;
  }
  return "big5";
}

}  // namespace orglist
