#include "organisation/listing.h"

#include <cstring>
#include <string_view>

#include "organisation/walk.h"

namespace orglist {
namespace {

// Big5 (code page 950) labels, byte for byte.
constexpr char kSchoolLabel[] = "\xBE\xC7\xAE\xD5\xA6\x57\xBA\xD9: ";          // 學校名稱:
constexpr char kCollegeLabel[] = "  \xBE\xC7\xB0\x7C\xA6\x57\xBA\xD9: ";       // 學院名稱:
constexpr char kDepartmentLabel[] = "    \xBE\xC7\xA8\x74\xA6\x57\xBA\xD9: ";  // 學系名稱:

// One listing line, in one write. The label's size is a constant here, so
// that copying it costs a few moves.
template <std::size_t kLabelSize>
bool write_line(TextOutput& out, const char (&label)[kLabelSize], const NameBuffer& name) {
  out.write_plain(std::string_view(label, kLabelSize - 1));
  out.write_data(std::string_view(name.data(), std::strlen(name.data())));
  out.end_line();
  out.flush();
  return !out.failed();
}

class Listing final : public OrganisationVisitor {
 public:
  explicit Listing(TextOutput& out) : out_(out) {}

  bool on_name(const NamePlace& place, const NameBuffer& name, const LastRead&) override {
    switch (place.level) {
      case Level::kSchool:
        return write_line(out_, kSchoolLabel, name);
      case Level::kCollege:
        return write_line(out_, kCollegeLabel, name);
      case Level::kDepartment:
        break;
    }
    return write_line(out_, kDepartmentLabel, name);
  }

 private:
  TextOutput& out_;
};

}  // namespace

// Everything a listing line calls is inlined here, wherever the optimiser
// would put it for the program as a whole: the cost of a line must not move
// with code added elsewhere.
[[gnu::flatten]] void print_listing(OrganisationReader& reader, TextOutput& out) {
  Listing listing(out);
  walk_organisation(reader, listing);
}

}  // namespace orglist
