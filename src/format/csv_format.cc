#include "format/csv_format.h"

#include "format/name_text.h"
#include "organisation/walk.h"
#include "output/shown_text.h"

namespace orglist {
namespace {

// One field: UTF-8 text, quoted where it holds a comma or a quote.
void write_field(FormatOutput& out, std::string_view text) {
  if (text.find_first_of(",\"") == std::string_view::npos) {
    out.write(text);
    return;
  }
  out.put('"');
  for (const char c : text) {
    if (c == '"') out.put('"');
    out.put(c);
  }
  out.put('"');
}

// One field holding `name`. A comma and a quote are ASCII, and no second
// byte of a Big5 pair is either, so the name's bytes tell whether it needs
// quotes.
void write_name(FormatOutput& out, const NameBuffer& name) {
  const std::string_view bytes = name_bytes(name);
  const bool quoted = bytes.find_first_of(",\"") != std::string_view::npos;
  if (quoted) out.put('"');
  for_each_character(bytes, [&out](char32_t code) {
    if (code == '"') {
      out.write("\"\"");
    } else if (is_control_character(code)) {
      char spelled[4];
      spell_byte(static_cast<unsigned char>(code), spelled);
      out.write({spelled, sizeof spelled});
    } else {
      char utf8[3];
      out.write({utf8, encode_utf8(code, utf8)});
    }
  });
  if (quoted) out.put('"');
}

class CsvWriter final : public OrganisationVisitor {
 public:
  explicit CsvWriter(FormatOutput& out) : out_(out) {}

  bool on_name(const NamePlace& place, const NameBuffer& name, const LastRead&) override {
    switch (place.level) {
      case Level::kSchool:
        school_ = name;
        break;
      case Level::kCollege:
        if (college_open_ && departments_ == 0) write_row(nullptr);
        college_ = name;
        college_open_ = true;
        departments_ = 0;
        break;
      case Level::kDepartment:
        write_row(&name);
        ++departments_;
        break;
    }
    return !out_.failed();
  }

  // The row of the last college, or of the school, that had nothing under it.
  void finish() {
    if (!college_open_) college_[0] = '\0';
    if (departments_ == 0) write_row(nullptr);
  }

 private:
  // A row of the school, the college and `department` (none: empty).
  void write_row(const NameBuffer* department) {
    write_name(out_, school_);
    out_.put(',');
    write_name(out_, college_);
    out_.put(',');
    if (department != nullptr) write_name(out_, *department);
    out_.write("\r\n");
  }

  FormatOutput& out_;
  NameBuffer school_{};
  NameBuffer college_{};
  bool college_open_ = false;
  std::int64_t departments_ = 0;
};

}  // namespace

void write_csv(OrganisationReader& reader, FormatOutput& out, const Messages& messages) {
  out.write("\xEF\xBB\xBF");  // the byte order mark
  // TRANSLATORS: the headings of the three columns of --format=csv.
  write_field(out, messages.tr("School"));
  out.put(',');
  write_field(out, messages.tr("College"));
  out.put(',');
  write_field(out, messages.tr("Department"));
  out.write("\r\n");
  CsvWriter writer(out);
  if (walk_organisation(reader, writer) == WalkEnd::kComplete) writer.finish();
}

}  // namespace orglist
