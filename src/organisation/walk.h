// The one walk of the organisation file: the school name, the college count,
// then for each college its name, its department count and its departments'
// names, as many as the counts read call for. The listing and the check are
// two visitors of it, so the check reports on exactly the lines the listing
// writes.
//
// Once the reader has failed, the walk still goes on through every name the
// counts already read call for: each is empty, and every later count read
// fails and keeps its value. A visitor may end the walk after any step.
#ifndef ORGLIST_ORGANISATION_WALK_H_
#define ORGLIST_ORGANISATION_WALK_H_

#include <concepts>
#include <cstdint>

#include "organisation/organisation_reader.h"

namespace orglist {

enum class Level : unsigned char { kSchool, kCollege, kDepartment };

// Where a name stands: the `number`th, from 1, of the `called_for` names of
// its level that a count calls for (the school is the 1st of 1; a
// department's count is its college's).
struct NamePlace {
  Level level;
  Count number;
  Count called_for;
};

class OrganisationVisitor {
 public:
  virtual ~OrganisationVisitor() = default;

  // Each step returns whether the walk goes on. `read` tells how the read of
  // the step went (organisation_reader.h).

  // A name line, as the listing shows it; its bytes stay only until the
  // next step.
  virtual bool on_name(const NamePlace& place, Name name, const LastRead& read) = 0;

  // A count of colleges (kCollege) or of a college's departments
  // (kDepartment): `count` is what the walk goes on with, which a count that
  // was not read leaves as it was.
  virtual bool on_count(Level /*level*/, Count /*count*/, bool /*was_read*/,
                        const LastRead& /*read*/) {
    return true;
  }

  // What follows the number on its line, read as a name is.
  virtual bool on_rest_of_count_line(Level /*level*/, Name /*rest*/, const LastRead& /*read*/) {
    return true;
  }

  // Once, before on_name for the first name that comes out empty because the
  // reader has failed: from that name on, the walk calls for `lines` name
  // lines, every one of them empty. Returning false spares walking them.
  virtual bool on_names_empty_from(const NamePlace& /*first*/, std::int64_t /*lines*/) {
    return true;
  }
};

// A visitor that needs of a department's name only its bytes, not where it
// stands nor how it was read, may take them with `on_department_name`
// instead of on_name: the walk then reads departments many at a time,
// without a record of each read, as the listing does. on_name still comes
// for the names read one at a time (a line across two blocks, a line too
// long, a NUL, the end of the data).
template <typename Visitor>
concept TakesDepartmentNames = requires(Visitor& visitor, Name name) {
  { visitor.on_department_name(name) } -> std::same_as<bool>;
};

enum class WalkEnd { kComplete, kEndedByVisitor };

// How many name lines the walk writes from the name at `first` on once the
// reader has failed, in college number `college` of `colleges`, with
// `departments` the department count it goes on with: every later count
// read fails and keeps its value.
std::int64_t empty_lines_from(const NamePlace& first, Count colleges, Count college,
                              Count departments);

// Walks what `reader` reads, step by step, showing each step to `visitor`,
// and says whether it walked to the end. A visitor of a final class has its
// steps called directly, which keeps a listing line as cheap as in a loop of
// the listing's own; any other visitor is called through the interface.
template <std::derived_from<OrganisationVisitor> Visitor>
WalkEnd walk_organisation(OrganisationReader& reader, Visitor& visitor) {
  // Counts never read call for nothing. There is one department count for
  // the whole walk: a college whose count cannot be read has as many
  // departments as the last count that was read.
  Count colleges = 0;
  Count departments = 0;
  Count college = 0;  // the number of the college being walked
  bool empty_announced = false;

  auto name_step = [&](const NamePlace& place) {
    const Name name = reader.read_name();
    const LastRead& read = reader.last_read();
    // A name that a failed reader empties; a name cut at 49 bytes is not
    // empty, though it fails the reader.
    if (reader.is_failed() && read.stored == 0 && !empty_announced) [[unlikely]] {
      empty_announced = true;
      const std::int64_t lines = empty_lines_from(place, colleges, college, departments);
      if (!visitor.on_names_empty_from(place, lines)) return false;
    }
    return visitor.on_name(place, name, read);
  };
  auto count_step = [&](Level level, Count& count) {
    reader.read_count(count);
    if (!visitor.on_count(level, count, !reader.is_failed(), reader.last_read())) return false;
    const Name rest = reader.read_name();
    return visitor.on_rest_of_count_line(level, rest, reader.last_read());
  };

  constexpr WalkEnd kEnded = WalkEnd::kEndedByVisitor;
  if (!name_step({Level::kSchool, 1, 1}) || !count_step(Level::kCollege, colleges)) return kEnded;
  for (Count c = 0; c < colleges; ++c) {
    college = c + 1;
    if (!name_step({Level::kCollege, college, colleges}) ||
        !count_step(Level::kDepartment, departments)) {
      return kEnded;
    }
    for (Count d = 0; d < departments; ++d) {
      if constexpr (TakesDepartmentNames<Visitor>) {
        bool stopped = false;
        d += reader.read_names_in_place(
            departments - d, [&](Name n) { return visitor.on_department_name(n); }, stopped);
        if (stopped) return kEnded;
        if (d == departments) break;
      }
      if (!name_step({Level::kDepartment, d + 1, departments})) return kEnded;
    }
  }
  return WalkEnd::kComplete;
}

}  // namespace orglist

#endif  // ORGLIST_ORGANISATION_WALK_H_
