#include "app/format_run.h"

#include <functional>
#include <memory>
#include <string>

#include "app/check_run.h"
#include "app/exit_status.h"
#include "app/file_check.h"
#include "app/fix_run.h"
#include "app/organisation_input.h"
#include "check/check.h"
#include "format/csv_format.h"
#include "format/format_output.h"
#include "format/json_format.h"
#include "format/svg_chart.h"
#include "output/messages.h"
#include "output/open_failure_text.h"
#include "output/text_output.h"
#include "sheet/sheet_messages.h"

namespace orglist {
namespace {

// Whether the mistakes of `source` are told after its format: not where it
// cannot be read again (standard input, a pipe).
bool warns_of_mistakes(const OrganisationSource& source, const ByteSource& file) {
  return source.form == InputForm::kText && !source.standard_input && file.is_regular_file();
}

// The output shows what the listing reads; where the file has mistakes, that
// may not be what it means. One line on standard error says so, and how to
// see them; the run still succeeds, as its output is complete. `checked` is
// the check that went along with the format's walk, where it is whole;
// without it, the file is read again for its mistakes.
void warn_of_mistakes(Platform& platform, const Messages& messages,
                      const OrganisationSource& source, ByteSource& file,
                      const CheckResult* checked) {
  std::unique_ptr<CheckResult> result;
  if (checked == nullptr) {
    if (!file.rewind()) return;
    result = std::make_unique<CheckResult>();
    check_file(file, source.input_encoding, *result);
    checked = result.get();
  }
  const std::int64_t errors = checked->findings.summary().errors;
  if (errors == 0) return;
  TextOutput err(platform.standard_error(), LineEnd::kLf);
  std::string command = check_command(platform, source);
  if (command.empty()) command = messages.tr("orglist --check and the file's name");
  // TRANSLATORS: %1$s is the file's name, %2$d its errors, %3$s the
  // command that shows them, to be run as it is.
  Messages::write(err,
                  messages.tr_plural("orglist: warning: %1$s has %2$d mistake, and the output"
                                     " shows it as the listing reads it; see it with: %3$s\n",
                                     "orglist: warning: %1$s has %2$d mistakes, and the output"
                                     " shows them as the listing reads them; see them with:"
                                     " %3$s\n",
                                     static_cast<std::uint64_t>(errors)),
                  {MessageArg::native(source.name), errors, MessageArg::native(command)});
  err.flush();
}

// The bytes of `from` to `out`, as they are. False where `from` failed.
bool copy_bytes(ByteSource& from, FormatOutput& out) {
  unsigned char block[16 * 1024];
  for (;;) {
    const std::ptrdiff_t n = from.read(block, sizeof block);
    if (n <= 0) return n == 0;
    out.write(std::string_view(reinterpret_cast<const char*>(block), static_cast<std::size_t>(n)));
    if (out.failed()) return true;
  }
}

// What `read_as` was found to be, to read it so again.
InputEncoding encoding_of(FoundEncoding read_as) {
  if (is_utf8(read_as)) return InputEncoding::kUtf8;
  if (is_utf16(read_as)) return InputEncoding::kUtf16;
  return InputEncoding::kBig5;
}

// One line on standard error, for a run whose standard output holds data.
void say(Platform& platform, const std::function<void(TextOutput&)>& what) {
  TextOutput err(platform.standard_error(), LineEnd::kLf);
  what(err);
  err.flush();
}

// --format=text of the organisation file: the file with the changes --fix
// would make, in Big5, and nothing where they cannot all be made, or where
// a character Big5 lacks would be written as ?.
int write_text_of_file(Platform& platform, const Messages& messages,
                       const OrganisationSource& source, ByteSource& file, FormatOutput& out) {
  const auto before = std::make_unique<CheckResult>();
  const auto after = std::make_unique<CheckResult>();
  check_file(file, source.input_encoding, *before);
  for (const Finding& finding : before->findings) {
    if (finding.kind != FindingKind::kLackingCharacter &&
        finding.kind != FindingKind::kMalformedInput) {
      continue;
    }
    say(platform, [&](TextOutput& err) {
      // TRANSLATORS: %1$s is the file's name, %2$d and %3$d the line and
      // the column (in bytes) of the character.
      Messages::write(err,
                      messages.tr("orglist: %1$s:%2$d:%3$d: a character that Big5 lacks, which"
                                  " the organisation file cannot hold; nothing was written\n"),
                      {MessageArg::native(source.name), finding.line, finding.column});
    });
    return kExitErrorsFound;
  }
  const bool fixes = before->findings.summary().errors > 0;
  FixPlan plan = FixPlan::kNothingToFix;
  if (fixes) {
    plan = file.rewind() ? plan_fix(file, source.input_encoding, *before, *after)
                         : FixPlan::kUnreadable;
    if (plan != FixPlan::kFixable) {
      say(platform, [&](TextOutput& err) {
        std::string command = check_command(platform, source);
        if (command.empty()) command = messages.tr("orglist --check and the file's name");
        // TRANSLATORS: %1$s is the file's name, %2$s the command that
        // shows its mistakes.
        Messages::write(err,
                        messages.tr("orglist: %1$s has mistakes that --fix cannot mend; nothing"
                                    " was written. See them with: %2$s\n"),
                        {MessageArg::native(source.name), MessageArg::native(command)});
      });
      return kExitErrorsFound;
    }
  }
  if (!file.rewind()) return kExitCannotOpen;
  FixesFoundAgain more(source.input_encoding);
  std::unique_ptr<ByteSource> fixed;
  if (fixes) fixed = std::make_unique<FixedSource>(file, before->read_as, before->fixes, &more);
  ByteSource& text = fixed != nullptr ? *fixed : file;
  ConvertingSource big5(text, encoding_of(before->read_as));
  if (!copy_bytes(big5, out)) return kExitCannotOpen;
  return kExitOk;
}

// Says why `sheet` cannot be read, where it cannot, and which rows it
// gathered: false where it cannot.
bool sheet_is_read(Platform& platform, const Messages& messages, const OrganisationSource& source,
                   SheetSource& sheet, bool lacking_is_error) {
  const SheetProblem& problem = sheet.prepare();
  const bool json = source.form == InputForm::kJson;
  if (!problem.ok() || (lacking_is_error && !sheet.lacking().ok())) {
    say(platform, [&](TextOutput& err) {
      err.write_utf8("orglist: ");
      write_sheet_problem(err, messages, source.name, json,
                          problem.ok() ? sheet.lacking() : problem);
    });
    return false;
  }
  say(platform, [&](TextOutput& err) { write_sheet_moves(err, messages, source.name, sheet); });
  return true;
}

}  // namespace

int run_format(Platform& platform, const OrganisationSource& source, Format format) {
  const Messages messages(platform);
  OpenResult opened = open_organisation(platform, source);
  const std::unique_ptr<ByteSource> file = opened.take_file();
  if (!opened.ok()) {
    // Standard output holds the format's data, and nothing else.
    TextOutput err(platform.standard_error(), LineEnd::kLf);
    Messages::write(err, messages.tr("orglist: cannot open %s: "),
                    {MessageArg::native(source.name)});
    write_open_failure(err, messages, opened.failure(), opened.system_text(), source.name,
                       platform.shell_style());
    err.write("\n");
    err.flush();
    return kExitCannotOpen;
  }
  FormatOutput out(platform.standard_output());
  if (format == Format::kText && source.form == InputForm::kText) {
    const int status = write_text_of_file(platform, messages, source, *file, out);
    out.flush();
    return out.failed() ? kExitWriteFailed : status;
  }
  // Let go of before the file is read again for its mistakes.
  auto input = std::make_unique<OrganisationInput>(*file, source.input_encoding, source.form);
  if (input->sheet() != nullptr &&
      !sheet_is_read(platform, messages, source, *input->sheet(), format == Format::kText)) {
    return kExitErrorsFound;
  }
  // CSV and JSON check the file on their way, without the count diagnosis,
  // as check_file first does; where that check tells all, the file is not
  // read again.
  const bool warns = warns_of_mistakes(source, *file);
  std::unique_ptr<CheckResult> checked;
  std::unique_ptr<CheckWalk> check;
  if (warns && (format == Format::kCsv || format == Format::kJson)) {
    checked = std::make_unique<CheckResult>();
    check = std::make_unique<CheckWalk>(*checked, input->converter(), false);
  }
  WalkEnd walked = WalkEnd::kComplete;
  switch (format) {
    case Format::kText:
      if (!copy_bytes(*input->sheet(), out)) return kExitCannotOpen;
      break;
    case Format::kJson:
      walked = write_json(input->reader(), out, check.get());
      break;
    case Format::kCsv:
      walked = write_csv(input->reader(), out, messages, check.get());
      break;
    case Format::kSvg:
      if (write_svg(input->reader(), out) == ChartResult::kTooLarge) {
        TextOutput err(platform.standard_error(), LineEnd::kLf);
        // TRANSLATORS: %1$s is the file's name; %2$d the most names a chart
        // can hold.
        Messages::write(err,
                        messages.tr("orglist: %1$s: more than %2$d names, too many for a chart;"
                                    " nothing was written. --format=csv and --format=json take"
                                    " any number\n"),
                        {MessageArg::native(source.name), MessageArg(kMaxChartNames)});
        err.flush();
        return kExitTooLarge;
      }
      break;
    case Format::kNone:
      break;
  }
  out.flush();
  const bool checked_along =
      check != nullptr && !check->ended_walk() && walked == WalkEnd::kComplete && !out.failed();
  if (checked_along) check->finish(input->reader(), true);
  check.reset();
  input.reset();
  if (out.failed()) return kExitWriteFailed;
  if (warns) {
    warn_of_mistakes(platform, messages, source, *file,
                     checked_along && !checked->needs_diagnosis ? checked.get() : nullptr);
  }
  return kExitOk;
}

}  // namespace orglist
