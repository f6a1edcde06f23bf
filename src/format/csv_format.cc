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

// A field holding a name, as UTF-8: at most 49 bytes of the file, each
// written as at most 4 bytes (a control character spelled out), quotes and
// the guard of a cell a spreadsheet would take for a formula.
class NameField {
 public:
  // A comma and a quote are ASCII, and no second byte of a Big5 pair is
  // either, so the name's bytes tell whether it needs quotes.
  void set(Name name) {
    const std::string_view bytes = name.text();
    const bool quoted = bytes.find_first_of(",\"") != std::string_view::npos;
    size_ = 0;
    if (quoted) text_[size_++] = '"';
    // A spreadsheet takes a cell that starts so for a formula, which may
    // compute, link or run: a leading ' keeps it text, and is not shown. A
    // name that starts with ' has one more, so that reading the sheet back
    // takes off exactly the one put there.
    if (!bytes.empty() && std::string_view("=+-@\t\r'").find(bytes[0]) != std::string_view::npos) {
      text_[size_++] = '\'';
    }
    for_each_character(bytes, [this](char32_t code) {
      if (code == '"') {
        text_[size_++] = '"';
        text_[size_++] = '"';
      } else if (is_control_character(code)) {
        spell_byte(static_cast<unsigned char>(code), text_ + size_);
        size_ += 4;
      } else {
        size_ += encode_utf8(code, text_ + size_);
      }
    });
    if (quoted) text_[size_++] = '"';
  }

  std::string_view text() const { return {text_, size_}; }

 private:
  std::size_t size_ = 0;
  char text_[4 * kMaxNameBytes + 3];
};

class CsvWriter final : public OrganisationVisitor {
 public:
  explicit CsvWriter(FormatOutput& out) : out_(out) {}

  bool on_name(const NamePlace& place, Name name, const LastRead&) override {
    switch (place.level) {
      case Level::kSchool:
        school_.set(name);
        break;
      case Level::kCollege:
        if (college_open_ && departments_ == 0) write_row(nullptr);
        college_.set(name);
        college_open_ = true;
        departments_ = 0;
        break;
      case Level::kDepartment:
        department_.set(name);
        write_row(&department_);
        ++departments_;
        break;
    }
    return !out_.failed();
  }

  // The row of the last college, or of the school, that had nothing under it.
  void finish() {
    if (departments_ == 0) write_row(nullptr);
  }

 private:
  // A row of the school, the college (empty before the first) and
  // `department` (none: empty). The school's and the college's fields are
  // made once, not for every row.
  void write_row(const NameField* department) {
    out_.write(school_.text());
    out_.put(',');
    out_.write(college_.text());
    out_.put(',');
    if (department != nullptr) out_.write(department->text());
    out_.write("\r\n");
  }

  FormatOutput& out_;
  NameField school_;
  NameField college_;
  NameField department_;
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
