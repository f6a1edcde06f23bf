/*
 * Mends an organisation file by reading it several times: a check finds the changes, a trial
 * reading with them made is checked in turn, and only then is the mended text written through the
 * platform's replacement steps. Each reading starts with a rewind, and one that fails ends the run
 * with the file left alone. The result of the first check serves the report of an unchanged file,
 * that of the trial the report of a mended one.
 */
#include "app/fix_run.h"

#include <optional>
#include <utility>

#include "app/check_run.h"
#include "app/exit_status.h"
#include "app/file_check.h"
#include "app/organisation_input.h"
#include "check/check_messages.h"
#include "fix/fix_messages.h"
#include "fix/fixed_source.h"
#include "fix/replace.h"
#include "output/messages.h"

namespace orglist {
namespace {

NotFixed not_fixed_for(FixPlan plan) {
  switch (plan) {
    case FixPlan::kNothingToFix:
      return NotFixed::kNothingToFix;
    case FixPlan::kLinesDiffer:
      return NotFixed::kLinesDiffer;
    default:
      return NotFixed::kNoChangeFound;
  }
}

// The report of the file as it was, and why it stays so.
int leave_as_it_was(TextOutput& out, const Messages& messages, const char* name,
                    const CheckResult& before, FixPlan plan) {
  // The report comes first whatever the plan, so the line that says why nothing changed stands
  // below the findings it is about.
  write_check_report(out, messages, name, before);
  if (plan == FixPlan::kUnreadable) {
    write_cannot_replace(out, messages, name,
                         ReplaceResult::failed(ReplaceFailure::kContentUnreadable));
    return out.failed() ? kExitWriteFailed : kExitCannotOpen;
  }
  write_not_fixed(out, messages, name, not_fixed_for(plan));
  // The file still holds what the first check found, so its errors decide the status. A file with
  // nothing to fix has none and ends with kExitOk if the output was written.
  return check_exit_status(before.findings.summary(), out.failed());
}

}  // namespace

// The first two answers come from `before` alone, without reading the file. After any answer but
// kFixable, `after` may be empty or tell of a text that was not fully mended, so it is of use only
// with kFixable.
FixPlan plan_fix(ByteSource& file, InputEncoding encoding, const CheckResult& before,
                 CheckResult& after) {
  if (before.findings.summary().errors == 0) return FixPlan::kNothingToFix;
  if (before.fixes.empty()) return FixPlan::kNoChangeFound;
  // Finds further changes where the list in `before` is not complete. `fixed` holds a pointer to
  // it, so it is declared first and outlives it.
  FixesFoundAgain more(encoding);
  const auto fixed = std::make_unique<FixedSource>(file, before.read_as, before.fixes, &more);
  {
    OrganisationInput input(*fixed, encoding);
    check_organisation(input.reader(), input.converter(), after);
  }
  // Asked only after the check has read through `fixed`, since the changes are made as the bytes
  // are read. A mismatch is looked at first, so that it is told as such and not as a file that
  // could not be read.
  if (fixed->mismatched()) return FixPlan::kLinesDiffer;
  return fixed->all_made() ? FixPlan::kFixable : FixPlan::kUnreadable;
}

int fix_open_file(Platform& platform, const OrganisationSource& source,
                  std::unique_ptr<ByteSource> file, const FileStamp& expected, TextOutput& out) {
  const Messages messages(platform);
  const char* name = source.name;
  const auto before = std::make_unique<CheckResult>();
  const auto after = std::make_unique<CheckResult>();
  if (!file->rewind()) {
    write_cannot_replace(out, messages, name,
                         ReplaceResult::failed(ReplaceFailure::kContentUnreadable));
    return out.failed() ? kExitWriteFailed : kExitCannotOpen;
  }
  check_file(*file, source.input_encoding, *before);
  // The check leaves the file at some later point, while plan_fix reads from where the file
  // stands, hence the rewind between them.
  const FixPlan plan = file->rewind() ? plan_fix(*file, source.input_encoding, *before, *after)
                                      : FixPlan::kUnreadable;
  // The second rewind is tried only for a fixable file and readies it for the reading that writes.
  // If it fails, the plan still says kFixable, so kUnreadable is passed on in its place.
  if (plan != FixPlan::kFixable || !file->rewind()) {
    return leave_as_it_was(out, messages, name, *before,
                           plan == FixPlan::kFixable ? FixPlan::kUnreadable : plan);
  }
  // Made a third time, now into the new file: the bytes that were checked.
  FixesFoundAgain more(source.input_encoding);
  // Made before `file` is moved from in the next statement, as it needs the object that `file`
  // points to. `file` must not be used after that.
  const auto fixed = std::make_unique<FixedSource>(*file, before->read_as, before->fixes, &more);
  const ReplaceResult replaced =
      replace_content(platform.replace_steps(name, std::move(file), expected).get(), *fixed);
  if (!replaced.ok()) {
    if (fixed->mismatched()) return leave_as_it_was(out, messages, name, *before, plan);
    write_check_report(out, messages, name, *before);
    write_cannot_replace(out, messages, name, replaced);
    return out.failed() ? kExitWriteFailed : kExitCannotOpen;
  }
  // Told only now that the replacement has succeeded, so no change is announced that was not made.
  write_changes(out, messages, name, before->fixes, *fixed);
  write_fixed(out, messages, name, fixed->made(), replaced.backup);
  write_replace_notes(out, messages, name, replaced);
  write_check_report(out, messages, name, *after);
  if (out.failed()) {
    // The file changed all the same: never without a word.
    TextOutput err(platform.standard_error(), LineEnd::kLf);
    err.write_utf8("orglist: ");
    write_fixed(err, messages, name, fixed->made(), replaced.backup);
    err.write_utf8(
        messages.tr("orglist: what was changed could not be written to standard output"));
    err.end_line();
    err.flush();
  }
  // The status follows the mended file: errors that the changes did not remove still give
  // kExitErrorsFound.
  return check_exit_status(after->findings.summary(), out.failed());
}

int run_fix(Platform& platform, const OrganisationSource& source) {
  const Messages messages(platform);
  TextOutput out(platform.standard_output());
  // A device or a FIFO cannot be replaced, and its data may never end.
  std::unique_ptr<ByteSource> file =
      open_for_report(platform, messages, source, OpenFor::kReplacing, out);
  if (!file) return kExitCannotOpen;
  // Asked again: a stamp that cannot be had now stands for a file changed.
  const FileStamp stamp = file->stamp().value_or(FileStamp{.size = -1});
  // The stamp is taken in a statement of its own, as the order in which arguments are evaluated is
  // not fixed and `file` is given away here.
  return fix_open_file(platform, source, std::move(file), stamp, out);
}

}  // namespace orglist
