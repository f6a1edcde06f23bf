#include "format/csv_format.h"

#include <cstring>

#include "format/checked_walk.h"
#include "format/name_utf8.h"
#include "organisation/walk.h"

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

class CsvWriter final : public OrganisationVisitor {
 public:
  explicit CsvWriter(FormatOutput& out) : out_(out) { set_school({}); }

  bool on_name(const NamePlace& place, Name name, const LastRead&) override {
    switch (place.level) {
      case Level::kSchool:
        set_school(name.text());
        break;
      case Level::kCollege:
        if (college_open_ && !has_departments_) write_empty_row();
        set_college(name.text());
        college_open_ = true;
        has_departments_ = false;
        break;
      case Level::kDepartment:
        return on_department_name(name);
    }
    return !out_.failed();
  }

  bool on_count(Level level, Count count, bool, const LastRead&) override {
    if (level == Level::kDepartment) has_departments_ = count > 0;
    return true;
  }

  bool on_department_name(Name name) {
    NameSeen seen = NameSeen::kNotPlain;
    return on_department_name(name, seen);
  }
  bool on_department_name(Name name, NameSeen& seen) {
    write_row(&name, seen);
    return !out_.failed();
  }

  // The row of the last college, or of the school, that had nothing under it.
  void finish() {
    if (!has_departments_) write_empty_row();
  }

 private:
  // The school's and the college's fields begin every row: they are made
  // once, when their names are read, and copied for each row.
  void set_school(std::string_view name) {
    college_at_ = utf8_.csv_field(name, cells_);
    cells_[college_at_++] = ',';
    set_college({});
  }
  void set_college(std::string_view name) {
    cells_size_ = college_at_ + utf8_.csv_field(name, cells_ + college_at_);
    cells_[cells_size_++] = ',';
  }

  // A row of the school, the college (empty before the first) and
  // `department` (none: empty), telling what the check learns of it.
  void write_row(const Name* department, NameSeen& seen) {
    char* at = out_.room(sizeof cells_ + kCsvFieldRoom + 2);
    // The common cells in a few fixed moves, some bytes past them: the
    // cells have room behind them, and the row's room is as large.
    if (cells_size_ <= kCellsBlock) {
      std::memcpy(at, cells_, kCellsBlock);
    } else {
      std::memcpy(at, cells_, cells_size_);
    }
    char* end = at + cells_size_;
    if (department != nullptr) end = utf8_.write_csv_field(department->text(), end, seen);
    end[0] = '\r';
    end[1] = '\n';
    out_.take_to(end + 2);
  }
  void write_empty_row() {
    NameSeen seen = NameSeen::kNotPlain;
    write_row(nullptr, seen);
  }

  FormatOutput& out_;
  const NameUtf8 utf8_;
  // "school,college," as the row starts; the college's field from
  // `college_at_`.
  static constexpr std::size_t kCellsBlock = 80;
  char cells_[2 * kCsvFieldRoom + 2 + kCellsBlock];
  std::size_t college_at_ = 0;
  std::size_t cells_size_ = 0;
  bool college_open_ = false;
  // Whether the college walked has departments: the walk, once complete,
  // has given as many as its count calls for.
  bool has_departments_ = false;
};

}  // namespace

WalkEnd write_csv(OrganisationReader& reader, FormatOutput& out, const Messages& messages,
                  CheckWalk* check) {
  out.write("\xEF\xBB\xBF");  // the byte order mark
  // TRANSLATORS: the headings of the three columns of --format=csv.
  write_field(out, messages.tr("School"));
  out.put(',');
  write_field(out, messages.tr("College"));
  out.put(',');
  write_field(out, messages.tr("Department"));
  out.write("\r\n");
  CsvWriter writer(out);
  const WalkEnd end = walk_checked(reader, writer, check);
  if (end == WalkEnd::kComplete) writer.finish();
  return end;
}

}  // namespace orglist
