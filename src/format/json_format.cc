#include "format/json_format.h"

#include <cstring>
#include <string_view>

#include "format/checked_walk.h"
#include "format/name_utf8.h"
#include "organisation/walk.h"

namespace orglist {
namespace {

class JsonWriter final : public OrganisationVisitor {
 public:
  explicit JsonWriter(FormatOutput& out) : out_(out) {}

  bool on_name(const NamePlace& place, Name name, const LastRead&) override {
    switch (place.level) {
      case Level::kSchool:
        write_string("{\n  \"school\": ", name);
        out_.write(",\n  \"colleges\": [");
        break;
      case Level::kCollege:
        if (colleges_ > 0) close_college();
        write_string(colleges_ > 0 ? ",\n    {\n      \"name\": " : "\n    {\n      \"name\": ",
                     name);
        out_.write(",\n      \"departments\": [");
        ++colleges_;
        before_ = kFirst;
        break;
      case Level::kDepartment:
        return on_department_name(name);
    }
    return !out_.failed();
  }

  bool on_department_name(Name name) {
    NameSeen seen = NameSeen::kNotPlain;
    return on_department_name(name, seen);
  }
  bool on_department_name(Name name, NameSeen& seen) {
    char* at = out_.room(kBefore + kJsonStringRoom);
    std::memcpy(at, before_, kBefore);
    const auto size = static_cast<std::size_t>(before_[kBefore - 1]);
    out_.take_to(utf8_.write_json_string(name.text(), at + size, seen));
    before_ = kNext;
    return !out_.failed();
  }

  // Closes what is open once the walk is over.
  void finish() {
    // Without colleges the bracket closes on the line it opened on, as [].
    if (colleges_ > 0) {
      close_college();
      out_.write("\n  ");
    }
    out_.write("]\n}\n");
  }

 private:
  void close_college() { out_.write(before_ == kNext ? "\n      ]\n    }" : "]\n    }"); }

  // What goes before a department's string, kBefore bytes copied whole in
  // one move: the comma after the department before, if any, and the
  // indent; the last byte tells how many of them are text.
  static constexpr std::size_t kBefore = 16;
  static constexpr char kFirst[kBefore + 1] = "\n        \0\0\0\0\0\0\x09";
  static constexpr char kNext[kBefore + 1] = ",\n        \0\0\0\0\0\x0A";
  static_assert(kFirst[kBefore - 1] == 9 && kNext[kBefore - 1] == 10);

  // `before` and the string of `name`.
  void write_string(std::string_view before, Name name) {
    char* at = out_.room(before.size() + kJsonStringRoom);
    std::memcpy(at, before.data(), before.size());
    out_.take(before.size() + utf8_.json_string(name.text(), at + before.size()));
  }

  FormatOutput& out_;
  const NameUtf8 utf8_;
  std::int64_t colleges_ = 0;
  const char* before_ = kFirst;  // of the next department's string
};

}  // namespace

WalkEnd write_json(OrganisationReader& reader, FormatOutput& out, CheckWalk* check) {
  JsonWriter writer(out);
  const WalkEnd end = walk_checked(reader, writer, check);
  if (end == WalkEnd::kComplete) writer.finish();
  return end;
}

}  // namespace orglist
