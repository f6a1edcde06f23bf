// The check of an organisation file: one visitor of the same walk as the
// listing (walk.h), so it finds what is wrong on exactly the lines the
// listing writes, then a reader of the rest of the file. It finds what the
// listing would not show as the file means it (errors) or shows but was
// probably not meant (warnings), as data: check_messages.h writes them, and
// check_run.h runs the check of a file named on the command line.
#ifndef ORGLIST_CHECK_CHECK_H_
#define ORGLIST_CHECK_CHECK_H_

#include <cstdint>
#include <memory>

#include "check/check_encoding.h"
#include "check/check_findings.h"
#include "check/line_fixes.h"
#include "encoding/input_encoding.h"
#include "organisation/count_syntax.h"
#include "organisation/organisation_reader.h"
#include "organisation/walk.h"

namespace orglist {

// What the check of one file found.
struct CheckResult {
  FindingList findings;              // in line order
  std::int64_t colleges_listed = 0;  // names the listing would show
  std::int64_t departments_listed = 0;
  // What the file was found to be; where not Big5, it was read converted.
  FoundEncoding read_as = FoundEncoding::kBig5;
  // The counts and blank lines that, changed, make the file's structure read
  // as meant (count_diagnosis.h); empty where none is needed, where no such
  // changes explain the file, and where a count is due on a line that holds
  // no number, which no change of these mends. Set to start after a line
  // before the check (LineFixes::start_after), it holds the changes past it.
  LineFixes fixes;
  // Checked without the count diagnosis, something was found that it may
  // explain otherwise: the file is to be checked again with it.
  bool needs_diagnosis = false;
};

// Checks what `reader` reads, to the end of the file, into `result`, which
// starts empty but for where its fixes start. `converter`, where the file is read in another
// encoding through it, tells what it could not convert. Without `diagnose`, the counts and blank
// lines that put the file off are not looked for, which costs most of the check: a file whose walk
// finds nothing they could explain is checked in full, and of any other result.needs_diagnosis says
// that it must be checked again with them.
void check_organisation(OrganisationReader& reader, const ConvertingSource* converter,
                        CheckResult& result, bool diagnose = true);

class Checker;

// What a walk made for something else learnt of a department's name on its
// way, for the check that goes along: whether it is plain (is_plain_big5),
// and whether it is quiet, too: of pairs only, each CheckWalk::is_quiet_pair.
enum class NameSeen : unsigned char { kNotPlain, kPlain, kQuiet };

// The check as a visitor of a walk, for a walk made for something else that
// checks the file on its way (a format): check_organisation is this visitor
// walked alone and then finished. It may end the walk before its end; a walk
// that goes on past that leaves the check unfinished (ended_walk()).
class CheckWalk final : public OrganisationVisitor {
 public:
  // As check_organisation takes them.
  CheckWalk(CheckResult& result, const ConvertingSource* converter, bool diagnose);
  ~CheckWalk() override;
  CheckWalk(const CheckWalk&) = delete;
  CheckWalk& operator=(const CheckWalk&) = delete;

  bool on_name(const NamePlace& place, Name name, const LastRead& read) override;
  bool on_count(Level level, Count count, bool was_read, const LastRead& read) override;
  bool on_rest_of_count_line(Level level, Name rest, const LastRead& read) override;
  bool on_names_empty_from(const NamePlace& first, std::int64_t lines) override;

  // A department's name read in place (walk.h), with what a caller has
  // learnt of it on its way (`seen`). It stands on the line after the last
  // step's or name's.
  bool on_department_name(Name name) {
    const bool plain =
        EncodingFindings::is_plain(reinterpret_cast<const unsigned char*>(name.data), name.size);
    return on_department_name(name, plain ? NameSeen::kPlain : NameSeen::kNotPlain);
  }
  bool on_department_name(Name name, NameSeen seen) {
    const std::int64_t line = next_line_++;
    if (seen == passed_over_ || (seen == plain_ && holds_nothing_to_note(name))) [[likely]] {
      ++quiet_departments_;
      return true;
    }
    return on_department_named(line, name);
  }

  // Whether this check passes over quiet names, as it does without the
  // count diagnosis: it may then be told of them only by their number.
  bool passes_over_quiet_names() const { return passed_over_ == NameSeen::kQuiet; }
  // `count` departments' names read in place one after another, each seen
  // quiet, told at once to a check that passes over quiet names.
  void on_quiet_department_names(std::int64_t count) {
    next_line_ += count;
    quiet_departments_ += count;
  }

  // Whether a name of pairs like this one alone, checked without the count
  // diagnosis, has nothing to note: a plain pair under a lead byte that no
  // full-width blank, digit or sign has, so that the name neither starts nor
  // ends with a blank nor starts with a part of a number.
  static bool is_quiet_pair(unsigned char lead, unsigned char trail) {
    static_assert(wide::kSpace[0] == wide::kPlus[0] && wide::kPlus[0] == wide::kMinus[0]);
    return is_plain_pair(lead, trail) && lead != wide::kSpace[0] && lead != wide::kDigitLead;
  }

  // Whether a step of this visitor has ended the walk.
  bool ended_walk() const { return ended_walk_; }

  // Once the walk is over, `complete` where it walked to the end and this
  // visitor never ended it: reads the rest of the file through `reader` and
  // completes the result.
  void finish(OrganisationReader& reader, bool complete);

 private:
  // Whether a plain name, checked without the count diagnosis, holds
  // nothing that on_name notes or finds: it starts with a pair that no
  // full-width blank or digit starts, so with no blank and no part of a
  // number, and it ends with no blank, ASCII or full-width. Nearly every
  // name is so.
  static bool holds_nothing_to_note(Name name) {
    const auto* text = reinterpret_cast<const unsigned char*>(name.data);
    const std::size_t size = name.size;
    return size >= 2 && text[0] >= 0x80 && text[0] != wide::kSpace[0] &&
           text[0] != wide::kDigitLead && !is_blank_byte(text[size - 1]) &&
           !(text[size - 2] == wide::kSpace[0] && text[size - 1] == wide::kSpace[1]);
  }

  [[gnu::noinline]] bool on_department_named(std::int64_t line, Name name);
  bool went_on(bool go_on) {
    ended_walk_ = ended_walk_ || !go_on;
    return go_on;
  }
  void expect_next_name(const LastRead& read) { next_line_ = read.line; }

  std::unique_ptr<Checker> checker_;
  CheckResult& result_;
  const ConvertingSource* converter_;
  const bool diagnose_;
  // What a name seen so is passed over as: quiet, or plain with nothing to
  // note; with the count diagnosis, which notes every name, no value.
  const NameSeen passed_over_;
  const NameSeen plain_;
  bool ended_walk_ = false;
  std::int64_t next_line_ = 0;          // of a name read in place
  std::int64_t quiet_departments_ = 0;  // in place, with nothing to note
};

}  // namespace orglist

#endif  // ORGLIST_CHECK_CHECK_H_
