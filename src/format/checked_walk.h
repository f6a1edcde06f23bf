// A format's walk that checks the file on its way (check.h), so that a
// format that warns of the file's mistakes need not read it again for them.
// The check takes every step that the format's writer takes, for as long as
// it does not end its own walk; of a department's name it learns from the
// writer's conversion whether the name is plain or quiet, which spares it
// a look-up a character.
#ifndef ORGLIST_FORMAT_CHECKED_WALK_H_
#define ORGLIST_FORMAT_CHECKED_WALK_H_

#include "check/check.h"
#include "organisation/walk.h"

namespace orglist {

// `Writer` is a format's visitor that takes a department's name in place
// with `on_department_name(name, seen)`, telling `seen`.
template <class Writer>
class CheckedWalk final : public OrganisationVisitor {
 public:
  CheckedWalk(Writer& writer, CheckWalk& check) : writer_(writer), check_(check) {}

  bool on_name(const NamePlace& place, Name name, const LastRead& read) override {
    if (checking()) check_.on_name(place, name, read);
    return writer_.on_name(place, name, read);
  }
  bool on_count(Level level, Count count, bool was_read, const LastRead& read) override {
    if (checking()) check_.on_count(level, count, was_read, read);
    return writer_.on_count(level, count, was_read, read);
  }
  bool on_rest_of_count_line(Level level, Name rest, const LastRead& read) override {
    if (checking()) check_.on_rest_of_count_line(level, rest, read);
    return writer_.on_rest_of_count_line(level, rest, read);
  }
  bool on_names_empty_from(const NamePlace& first, std::int64_t lines) override {
    if (checking()) check_.on_names_empty_from(first, lines);
    return writer_.on_names_empty_from(first, lines);
  }
  bool on_department_name(Name name) {
    NameSeen seen = NameSeen::kNotPlain;
    const bool go_on = writer_.on_department_name(name, seen);
    if (checking()) check_.on_department_name(name, seen);
    return go_on;
  }

 private:
  bool checking() const { return !check_.ended_walk(); }

  Writer& writer_;
  CheckWalk& check_;
};

// Walks `reader` with `writer`, and with `check` along where there is one.
template <class Writer>
WalkEnd walk_checked(OrganisationReader& reader, Writer& writer, CheckWalk* check) {
  if (check == nullptr) return walk_organisation(reader, writer);
  CheckedWalk<Writer> both(writer, *check);
  return walk_organisation(reader, both);
}

}  // namespace orglist

#endif  // ORGLIST_FORMAT_CHECKED_WALK_H_
