#include "organisation/listing.h"

#include <cstring>
#include <string_view>

#include "organisation/walk.h"

namespace orglist {
namespace {

// Big5 (code page 950) labels, byte for byte.
constexpr std::string_view kSchoolLabel = "\xBE\xC7\xAE\xD5\xA6\x57\xBA\xD9: ";     // 學校名稱:
constexpr std::string_view kCollegeLabel = "  \xBE\xC7\xB0\x7C\xA6\x57\xBA\xD9: ";  // 學院名稱:
constexpr std::string_view kDepartmentLabel =
    "    \xBE\xC7\xA8\x74\xA6\x57\xBA\xD9: ";  // 學系名稱:

constexpr std::string_view label_of(Level level) {
  switch (level) {
    case Level::kSchool:
      return kSchoolLabel;
    case Level::kCollege:
      return kCollegeLabel;
    case Level::kDepartment:
      break;
  }
  return kDepartmentLabel;
}

// Listing lines where data goes out as it is: each level's label stands in
// place in a line image, a name is copied behind it in a constant number of
// bytes, the line end after the name, and the line goes out in one write.
// This is all a line costs beside finding the name in the file. Sizes are
// constants, so that a line is a few moves.
template <bool kCrLf>
class AsIsListing final : public OrganisationVisitor {
 public:
  explicit AsIsListing(TextOutput& out) : out_(out), direct_(out.line_writer()) {
    place(school_, kSchoolLabel);
    place(college_, kCollegeLabel);
    place(department_, kDepartmentLabel);
  }

  bool on_name(const NamePlace& place, Name name, const LastRead&) override {
    switch (place.level) {
      case Level::kSchool:
        return write<kSchoolLabel.size()>(school_, name);
      case Level::kCollege:
        return write<kCollegeLabel.size()>(college_, name);
      case Level::kDepartment:
        break;
    }
    return write<kDepartmentLabel.size()>(department_, name);
  }

  [[gnu::always_inline]] bool on_department_name(Name name) {
    return write<kDepartmentLabel.size()>(department_, name);
  }

 private:
  static constexpr std::string_view kLineEnd = kCrLf ? "\r\n" : "\n";
  static constexpr std::size_t kImageBytes = kDepartmentLabel.size() + kNameReadableBytes + 2;
  using Image = char[kImageBytes];

  static void place(Image& image, std::string_view label) {
    std::memcpy(image, label.data(), label.size());
  }

  template <std::size_t kLabelSize>
  [[gnu::always_inline]] bool write(Image& image, Name name) {
    char* at = image + kLabelSize;
    // In pieces of 16, each a register's load and store; one copy of all 64
    // may become a string move, a step per four bytes.
    static_assert(kNameReadableBytes % 16 == 0);
    for (std::size_t i = 0; i < kNameReadableBytes; i += 16) {
      char piece[16];
      std::memcpy(piece, name.data + i, 16);
      std::memcpy(at + i, piece, 16);
    }
    std::memcpy(at + name.size, kLineEnd.data(), kLineEnd.size());
    const std::size_t size = kLabelSize + name.size + kLineEnd.size();
    const std::ptrdiff_t written = direct_.write_some(direct_.target, image, size);
    if (written == static_cast<std::ptrdiff_t>(size)) [[likely]]
      return true;
    if (direct_.finish(direct_.target, image, size, written)) return true;
    out_.line_failed();
    return false;
  }

  TextOutput& out_;
  const DirectWrite direct_;
  Image school_;
  Image college_;
  Image department_;
};

// Listing lines the general way: a name's control characters spelled out
// for a terminal, converted where the stream converts.
class ShownListing final : public OrganisationVisitor {
 public:
  explicit ShownListing(TextOutput& out) : out_(out) {}

  bool on_name(const NamePlace& place, Name name, const LastRead&) override {
    out_.write_plain(label_of(place.level));
    out_.write_data(name.text());
    out_.end_line();
    out_.flush();
    return !out_.failed();
  }

 private:
  TextOutput& out_;
};

}  // namespace

// A department's line is one loop (OrganisationReader::read_names_in_place)
// whose steps are inlined into it; everything else a line may call (a line
// across two blocks, a terminal, a conversion) stays out of line, so that
// the loop keeps its state in registers.
void print_listing(OrganisationReader& reader, TextOutput& out) {
  if (!out.writes_data_as_is()) {
    ShownListing listing(out);
    walk_organisation(reader, listing);
  } else if (out.line_end().size() == 2) {
    AsIsListing<true> listing(out);
    walk_organisation(reader, listing);
  } else {
    AsIsListing<false> listing(out);
    walk_organisation(reader, listing);
  }
}

}  // namespace orglist
