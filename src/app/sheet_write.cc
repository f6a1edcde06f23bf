/*
 * Makes the organisation file from a sheet and puts it in the sheet's folder. The sheet is
 * prepared and judged before the target is opened, so one with a problem leaves a file already
 * there untouched. The same SheetSource then supplies the bytes, whether an existing file is
 * replaced or a new one created, and the outcome is told on the caller's output.
 */
#include "app/sheet_write.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "app/exit_status.h"
#include "app/organisation_input.h"
#include "fix/fix_messages.h"
#include "fix/replace.h"
#include "sheet/sheet_messages.h"

namespace orglist {

// Keeps everything up to and including the last separator: with "/", data/org.csv gives data/ and
// then the file name. A name without a separator keeps nothing, which means the current folder.
// `sheet_name` must not be null.
std::string organisation_file_beside(const char* sheet_name, const char* separators) {
  const std::string_view name(sheet_name);
  const std::size_t end = name.find_last_of(separators);
  std::string path(end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1));
  return path.append(kOrganisationFileName);
}

// Does not flush; wait_for_enter does so before it reads.
void write_write_offer(TextOutput& out, const Messages& m) {
  // TRANSLATORS: W is the letter to type, whatever the language.
  Messages::write(out, m.tr("type W and Enter to write %s in this folder"),
                  {MessageArg::native(kOrganisationFileName)});
  out.end_line();
}

// The whole line is compared, so a leading space, WW or a bare Enter declines.
bool takes_write_offer(const EnteredLine& line) { return is_letter_alone(line, 'W'); }

int write_beside_sheet(Platform& platform, const OrganisationSource& source, ByteSource& file,
                       TextOutput& out) {
  const Messages m(platform);
  OrganisationInput input(file, source.input_encoding, source.form);
  // sheet() is null for the organisation file's own form, so `source` must say CSV or JSON.
  SheetSource& sheet = *input.sheet();
  // Read again: what was listed may have changed since.
  const SheetProblem& problem = sheet.prepare().ok() ? sheet.lacking() : sheet.problem();
  // A sheet that prepares well may still lack something the file needs, so both kinds of problem
  // stop the run here.
  if (!problem.ok()) {
    write_sheet_problem(out, m, source.name, source.form == InputForm::kJson, problem);
    out.flush();
    return kExitErrorsFound;
  }
  const std::string target = organisation_file_beside(source.name, platform.path_separators());
  OpenResult opened = platform.open_for_update(target.c_str(), OpenFor::kReplacing);
  ReplaceResult written;
  if (opened.ok()) {
    std::unique_ptr<ByteSource> old = opened.take_file();
    // Taken before `old` is moved away on the next statement. A size of -1, which no file has,
    // marks a missing stamp.
    const FileStamp stamp = old->stamp().value_or(FileStamp{.size = -1});
    written =
        replace_content(platform.replace_steps(target.c_str(), std::move(old), stamp).get(), sheet);
  } else if (opened.failure() == OpenFailure::kMissing) {
    // The name was free a moment ago; should another program take it first, the new file does not
    // displace it.
    written = platform.create_file(target.c_str(), sheet);
  } else {
    write_cannot_open_to_fix(out, m, target, opened.failure(), opened.system_text(),
                             platform.shell_style());
    out.flush();
    return kExitCannotOpen;
  }
  if (!written.ok()) {
    write_cannot_write(out, m, target, written);
    return out.failed() ? kExitWriteFailed : kExitCannotOpen;
  }
  // The plural form is chosen by an unsigned count, while the number shown stays signed.
  const auto n = [](std::int64_t count) { return static_cast<std::uint64_t>(count); };
  // TRANSLATORS: %s is the file written; what it holds follows.
  Messages::write(out, m.tr("%s: written: 1 school, "), {MessageArg::native(target)});
  // Colleges and departments need separate plural forms, hence the line in pieces: "1 school, 1
  // college, 3 departments".
  Messages::write(out, m.tr_plural("%d college", "%d colleges", n(sheet.colleges())),
                  {sheet.colleges()});
  out.write_utf8(m.tr(", "));
  Messages::write(out, m.tr_plural("%d department", "%d departments", n(sheet.departments())),
                  {sheet.departments()});
  if (!written.backup.empty()) {
    // TRANSLATORS: %s is the name the file that was there now has.
    Messages::write(out, m.tr("; the file that was there is kept as %s"),
                    {MessageArg::native(written.backup)});
  }
  out.end_line();
  out.flush();
  // The file is in place by now, so a failure here concerns the report alone.
  return out.failed() ? kExitWriteFailed : kExitOk;
}

}  // namespace orglist
