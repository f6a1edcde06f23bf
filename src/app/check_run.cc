#include "app/check_run.h"

#include <memory>
#include <utility>

#include "app/exit_status.h"
#include "app/file_check.h"
#include "app/organisation_input.h"
#include "check/check.h"
#include "check/check_messages.h"
#include "encoding/encoding_names.h"
#include "encoding/input_encoding.h"
#include "output/messages.h"
#include "output/shell_word.h"
#include "output/shown_text.h"
#include "output/text_output.h"
#include "sheet/sheet_messages.h"

namespace orglist {

int check_exit_status(const CheckSummary& summary, bool output_failed) {
  if (output_failed) return kExitWriteFailed;
  return summary.errors > 0 ? kExitErrorsFound : kExitOk;
}

namespace {

// The check of a sheet: where it cannot be read, and which rows it gathered,
// then what it holds.
int check_sheet(const Messages& m, const OrganisationSource& source, ByteSource& file,
                TextOutput& out) {
  OrganisationInput input(file, source.input_encoding, source.form);
  SheetSource& sheet = *input.sheet();
  // A character Big5 lacks is an error too: the organisation file made from
  // the sheet cannot hold it.
  const SheetProblem& problem = sheet.prepare().ok() ? sheet.lacking() : sheet.problem();
  const bool json = source.form == InputForm::kJson;
  if (!problem.ok()) {
    write_sheet_problem(out, m, source.name, json, problem);
    // TRANSLATORS: %s is the sheet's name.
    Messages::write(out, m.tr("%s: 1 error"), {MessageArg::native(source.name)});
    out.end_line();
    out.flush();
    return check_exit_status({.errors = 1}, out.failed());
  }
  write_sheet_moves(out, m, source.name, sheet);
  ReportTotals totals;
  totals.found.warnings = static_cast<std::int64_t>(sheet.moves_count());
  totals.colleges = sheet.colleges();
  totals.departments = sheet.departments();
  write_summary(out, m, source.name, totals);
  out.flush();
  return check_exit_status({}, out.failed());
}

}  // namespace

int run_check(Platform& platform, const OrganisationSource& source) {
  const char* file_name = source.name;
  const Messages messages(platform);
  TextOutput out(platform.standard_output());
  // A device's data may never end, and the report is written only at the end.
  const std::unique_ptr<ByteSource> file =
      open_for_report(platform, messages, source, OpenFor::kReading, out);
  if (!file) return kExitCannotOpen;
  if (source.form != InputForm::kText) return check_sheet(messages, source, *file, out);
  const auto result = std::make_unique<CheckResult>();
  check_file(*file, source.input_encoding, *result);
  write_check_report(out, messages, file_name, *result);
  return check_exit_status(result->findings.summary(), out.failed());
}

std::string check_command(const Platform& platform, const OrganisationSource& source) {
  for (const char* c = source.name; *c != '\0'; ++c) {
    if (is_control_byte(static_cast<unsigned char>(*c))) return {};
  }
  if (!shell_reads_exactly(source.name, platform.shell_style())) return {};
  std::string command = "orglist --check";
  // The check reads the file as the listing did: the option is named only
  // where it was not left to decide.
  if (source.input_encoding != InputEncoding::kAuto) {
    command.append(" --input-encoding=").append(name_of(source.input_encoding));
  }
  command.append(" ").append(file_argument(source.name, platform.shell_style()));
  return command;
}

}  // namespace orglist
