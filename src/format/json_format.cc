#include "format/json_format.h"

#include "encoding/digits.h"
#include "format/name_text.h"
#include "organisation/walk.h"

namespace orglist {
namespace {

// A JSON string holding `name`.
void write_string(FormatOutput& out, Name name) {
  out.put('"');
  for_each_character(name.text(), [&out](char32_t code) {
    if (code == '"' || code == '\\') {
      out.put('\\');
      out.put(static_cast<char>(code));
    } else if (code == '\t') {
      out.write("\\t");
    } else if (code == '\r') {
      out.write("\\r");
    } else if (is_control_character(code)) {
      const char escaped[] = {'\\', 'u', '0', '0', kHexDigits[code >> 4], kHexDigits[code & 15]};
      out.write({escaped, sizeof escaped});
    } else {
      char utf8[4];
      out.write({utf8, encode_utf8(code, utf8)});
    }
  });
  out.put('"');
}

class JsonWriter final : public OrganisationVisitor {
 public:
  explicit JsonWriter(FormatOutput& out) : out_(out) {}

  bool on_name(const NamePlace& place, Name name, const LastRead&) override {
    switch (place.level) {
      case Level::kSchool:
        out_.write("{\n  \"school\": ");
        write_string(out_, name);
        out_.write(",\n  \"colleges\": [");
        break;
      case Level::kCollege:
        if (colleges_ > 0) close_college();
        out_.write(colleges_ > 0 ? ",\n    {\n      \"name\": " : "\n    {\n      \"name\": ");
        write_string(out_, name);
        out_.write(",\n      \"departments\": [");
        ++colleges_;
        departments_ = 0;
        break;
      case Level::kDepartment:
        out_.write(departments_ > 0 ? ",\n        " : "\n        ");
        write_string(out_, name);
        ++departments_;
        break;
    }
    return !out_.failed();
  }

  // Closes what is open once the walk is over.
  void finish() {
    if (colleges_ > 0) {
      close_college();
      out_.write("\n  ");
    }
    out_.write("]\n}\n");
  }

 private:
  void close_college() { out_.write(departments_ > 0 ? "\n      ]\n    }" : "]\n    }"); }

  FormatOutput& out_;
  std::int64_t colleges_ = 0;
  std::int64_t departments_ = 0;
};

}  // namespace

void write_json(OrganisationReader& reader, FormatOutput& out) {
  JsonWriter writer(out);
  if (walk_organisation(reader, writer) == WalkEnd::kComplete) writer.finish();
}

}  // namespace orglist
