#include "app/format_run.h"

#include <memory>

#include "app/check_run.h"
#include "app/exit_status.h"
#include "app/file_check.h"
#include "app/organisation_input.h"
#include "check/check.h"
#include "format/csv_format.h"
#include "format/format_output.h"
#include "format/json_format.h"
#include "format/svg_chart.h"
#include "output/messages.h"
#include "output/open_failure_text.h"
#include "output/text_output.h"

namespace orglist {
namespace {

// The output shows what the listing reads; where the file has mistakes, that
// may not be what it means. One line on standard error says so, and how to
// see them; the run still succeeds, as its output is complete. A file that
// cannot be read again (standard input, a pipe) is not checked.
void warn_of_mistakes(Platform& platform, const Messages& messages,
                      const OrganisationSource& source, ByteSource& file) {
  if (source.standard_input || !file.is_regular_file() || !file.rewind()) return;
  const auto result = std::make_unique<CheckResult>();
  check_file(file, source.input_encoding, *result);
  const std::int64_t errors = result->findings.summary().errors;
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
  // Let go of before the file is read again for its mistakes.
  auto input = std::make_unique<OrganisationInput>(*file, source.input_encoding);
  FormatOutput out(platform.standard_output());
  switch (format) {
    case Format::kJson:
      write_json(input->reader(), out);
      break;
    case Format::kCsv:
      write_csv(input->reader(), out, messages);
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
  input.reset();
  if (out.failed()) return kExitWriteFailed;
  warn_of_mistakes(platform, messages, source, *file);
  return kExitOk;
}

}  // namespace orglist
