#include "walk.h"

namespace orglist {
namespace {

class Walk {
 public:
  Walk(OrganisationReader& reader, OrganisationVisitor& visitor)
      : reader_(reader), visitor_(visitor) {}

  WalkEnd run() {
    if (!name({Level::kSchool, 1, 1}) || !count(Level::kCollege, colleges_)) return kEnded;
    for (Count c = 0; c < colleges_; ++c) {
      college_ = c + 1;
      if (!name({Level::kCollege, college_, colleges_}) ||
          !count(Level::kDepartment, departments_)) {
        return kEnded;
      }
      for (Count d = 0; d < departments_; ++d) {
        if (!name({Level::kDepartment, d + 1, departments_})) return kEnded;
      }
    }
    return WalkEnd::kComplete;
  }

 private:
  static constexpr WalkEnd kEnded = WalkEnd::kEndedByVisitor;

  bool name(const NamePlace& place) {
    reader_.read_name(name_);
    const LastRead& read = reader_.last_read();
    // A name that a failed reader empties; a name cut at 49 bytes is not
    // empty, though it fails the reader.
    if (reader_.is_failed() && read.stored == 0 && !empty_announced_) {
      empty_announced_ = true;
      if (!visitor_.on_names_empty_from(place, lines_from(place))) return false;
    }
    return visitor_.on_name(place, name_, read);
  }

  bool count(Level level, Count& count) {
    reader_.read_count(count);
    if (!visitor_.on_count(level, count, !reader_.is_failed(), reader_.last_read())) return false;
    reader_.read_name(rest_);
    return visitor_.on_rest_of_count_line(level, rest_, reader_.last_read());
  }

  // How many name lines the walk writes from the one at `place` on once the
  // reader has failed: every later count read fails and keeps its value.
  std::int64_t lines_from(const NamePlace& place) const {
    const std::int64_t per_college = 1 + std::int64_t{departments_ > 0 ? departments_ : 0};
    switch (place.level) {
      case Level::kSchool:
        return 1;  // the college count, not read yet, stays 0
      case Level::kCollege:
        return (std::int64_t{colleges_} - place.number + 1) * per_college;
      case Level::kDepartment:
        break;
    }
    return std::int64_t{departments_} - place.number + 1 +
           (std::int64_t{colleges_} - college_) * per_college;
  }

  OrganisationReader& reader_;
  OrganisationVisitor& visitor_;
  // Counts never read call for nothing. There is one department count for
  // the whole walk: a college whose count cannot be read has as many
  // departments as the last count that was read.
  Count colleges_ = 0;
  Count departments_ = 0;
  Count college_ = 0;  // the number of the college being walked
  bool empty_announced_ = false;
  NameBuffer name_;
  NameBuffer rest_;
};

}  // namespace

WalkEnd walk_organisation(OrganisationReader& reader, OrganisationVisitor& visitor) {
  return Walk(reader, visitor).run();
}

}  // namespace orglist
