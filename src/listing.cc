#include "listing.h"

#include <cstring>
#include <string_view>

namespace orglist {
namespace {

// Big5 (code page 950) labels, byte for byte.
constexpr std::string_view kSchoolLabel = "\xBE\xC7\xAE\xD5\xA6\x57\xBA\xD9: ";     // 學校名稱:
constexpr std::string_view kCollegeLabel = "  \xBE\xC7\xB0\x7C\xA6\x57\xBA\xD9: ";  // 學院名稱:
constexpr std::string_view kDepartmentLabel =
    "    \xBE\xC7\xA8\x74\xA6\x57\xBA\xD9: ";  // 學系名稱:

void write_line(TextOutput& out, std::string_view label, const NameBuffer& name) {
  out.write_plain(label);
  out.write_data(std::string_view(name.data(), std::strlen(name.data())));
  out.end_line();
  out.flush();
}

}  // namespace

void print_listing(OrganisationReader& reader, TextOutput& out) {
  NameBuffer school;
  NameBuffer college;
  NameBuffer department;
  // Counts never read successfully list nothing. There is one department
  // count for the whole walk: a college whose count cannot be read lists as
  // many departments as the last count that was read.
  Count colleges = 0;
  Count departments = 0;

  // Once a write has failed nothing more can be shown, and the walk ends.
  reader.read_name(school);
  write_line(out, kSchoolLabel, school);
  reader.read_count(colleges);
  reader.skip_rest_of_line();
  for (Count c = 0; c < colleges && !out.failed(); ++c) {
    reader.read_name(college);
    write_line(out, kCollegeLabel, college);
    reader.read_count(departments);
    reader.skip_rest_of_line();
    for (Count d = 0; d < departments && !out.failed(); ++d) {
      reader.read_name(department);
      write_line(out, kDepartmentLabel, department);
    }
  }
}

}  // namespace orglist
