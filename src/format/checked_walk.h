// A format's walk that checks the file on its way (check.h), so that a
// format that warns of the file's mistakes need not read it again for them.
// The check takes every step that the format's writer takes, for as long as
// it does not end its own walk; of a department's name it learns from the
// writer's conversion whether the name is plain or quiet, which spares it
// a look-up a character.
#ifndef ORGLIST_FORMAT_CHECKED_WALK_H_
#define ORGLIST_FORMAT_CHECKED_WALK_H_

#include <cassert>

#include "check/check.h"
#include "organisation/walk.h"

namespace orglist {

// `Writer` is a format's visitor that takes a department's name in place
// with `on_department_name(name, seen)`, telling `seen`.
template <class Writer>
class CheckedWalk final : public OrganisationVisitor {
 public:
  // `check` is one without the count diagnosis, which passes over quiet
  // names: it is told of them by their number.
  CheckedWalk(Writer& writer, CheckWalk& check) : writer_(writer), check_(check) {
    assert(check.passes_over_quiet_names());
  }

  bool on_name(const NamePlace& place, Name name, const LastRead& read) override {
    tell_quiet_names();
    if (checking()) check_.on_name(place, name, read);
    return writer_.on_name(place, name, read);
  }
  bool on_count(Level level, Count count, bool was_read, const LastRead& read) override {
    tell_quiet_names();
    if (checking()) check_.on_count(level, count, was_read, read);
    return writer_.on_count(level, count, was_read, read);
  }
  bool on_rest_of_count_line(Level level, Name rest, const LastRead& read) override {
    tell_quiet_names();
    if (checking()) check_.on_rest_of_count_line(level, rest, read);
    return writer_.on_rest_of_count_line(level, rest, read);
  }
  bool on_names_empty_from(const NamePlace& first, std::int64_t lines) override {
    tell_quiet_names();
    if (checking()) check_.on_names_empty_from(first, lines);
    return writer_.on_names_empty_from(first, lines);
  }
  bool on_department_name(Name name) {
    NameSeen seen = NameSeen::kNotPlain;
    const bool go_on = writer_.on_department_name(name, seen);
    if (seen == NameSeen::kQuiet) [[likely]] {
      ++quiet_names_;
      return go_on;
    }
    tell_quiet_names();
    // A check that has ended its walk takes no more names but to count
    // them, which is then of no account.
    check_.on_department_name(name, seen);
    return go_on;
  }

  // Tells the check the quiet names counted since it was last told, as it
  // must be before any other step and once the walk is over.
  void tell_quiet_names() {
    if (quiet_names_ == 0) return;
    check_.on_quiet_department_names(quiet_names_);
    quiet_names_ = 0;
  }

 private:
  bool checking() const { return !check_.ended_walk(); }

  Writer& writer_;
  CheckWalk& check_;
  std::int64_t quiet_names_ = 0;
};

// Walks `reader` with `writer`, and with `check` along where there is one.
template <class Writer>
WalkEnd walk_checked(OrganisationReader& reader, Writer& writer, CheckWalk* check) {
  if (check == nullptr) return walk_organisation(reader, writer);
  CheckedWalk<Writer> both(writer, *check);
  const WalkEnd end = walk_organisation(reader, both);
  both.tell_quiet_names();
  return end;
}

}  // namespace orglist

#endif  // ORGLIST_FORMAT_CHECKED_WALK_H_
