/*
 * Prints one labelled line for each name that walk_organisation() reports to the visitor, with the
 * label chosen by the name's level.
 */
#include "listing.h"

#include <cstring>
#include <string_view>

#include "walk.h"

namespace orglist {
namespace {

// Big5 (code page 950) labels, byte for byte, by level.
constexpr std::string_view kLabels[] = {
    "\xBE\xC7\xAE\xD5\xA6\x57\xBA\xD9: ",      // 學校名稱:
    "  \xBE\xC7\xB0\x7C\xA6\x57\xBA\xD9: ",    // 學院名稱:
    "    \xBE\xC7\xA8\x74\xA6\x57\xBA\xD9: ",  // 學系名稱:
};

class Listing final : public OrganisationVisitor {
 public:
  explicit Listing(TextOutput& out) : out_(out) {}

  bool on_name(const NamePlace& place, const NameBuffer& name, const LastRead&) override {
    // The level's number is the index, so the levels must count from 0 in the order of kLabels.
    out_.write_plain(kLabels[static_cast<int>(place.level)]);
    out_.write_data(std::string_view(name.data(), std::strlen(name.data())));
    out_.end_line();
    out_.flush();
    // Asked after the flush, so that a failure in writing this very line counts too.
    return !out_.failed();
  }

 private:
  TextOutput& out_;
};

}  // namespace

void print_listing(OrganisationReader& reader, TextOutput& out) {
  Listing listing(out);
  walk_organisation(reader, listing);
}

}  // namespace orglist
