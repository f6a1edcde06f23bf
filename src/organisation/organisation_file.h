// Which organisation file a run reads, and what it is saved in.
#ifndef ORGLIST_ORGANISATION_ORGANISATION_FILE_H_
#define ORGLIST_ORGANISATION_ORGANISATION_FILE_H_

#include <string_view>

#include "encoding/encodings.h"
#include "io/ascii_case.h"

namespace orglist {

// Looked up in the current directory when the command line names no file.
inline constexpr char kOrganisationFileName[] = "zirk1.txt";

// What the input holds: the organisation file itself, or the organisation
// kept as a spreadsheet (sheet/).
enum class InputForm : unsigned char {
  kText,  // the organisation file, its counts before its names
  kCsv,   // a row per department: school, college, department
  kJson,  // what --format=json writes
};

// The form `name` stands for (text, csv or json, in any case); false for
// a name that is none.
constexpr bool input_form_named(std::string_view name, InputForm& form) {
  constexpr struct {
    std::string_view name;
    InputForm form;
  } kNames[] = {{"text", InputForm::kText}, {"csv", InputForm::kCsv}, {"json", InputForm::kJson}};
  for (const auto& entry : kNames) {
    if (!same_ignoring_case(name, entry.name)) continue;
    form = entry.form;
    return true;
  }
  return false;
}

// The form a file's name says, by its ending (.csv, .json, in any case);
// the organisation file for any other.
constexpr InputForm input_form_of_file(std::string_view name) {
  const auto ends_with = [&](std::string_view ending) {
    return name.size() > ending.size() &&
           same_ignoring_case(name.substr(name.size() - ending.size()), ending);
  };
  if (ends_with(".csv")) return InputForm::kCsv;
  if (ends_with(".json")) return InputForm::kJson;
  return InputForm::kText;
}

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
  InputForm form = InputForm::kText;
};

}  // namespace orglist

#endif  // ORGLIST_ORGANISATION_ORGANISATION_FILE_H_
