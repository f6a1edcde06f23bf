#include "app/format_run.h"

#include <memory>

#include "app/exit_status.h"
#include "app/organisation_input.h"
#include "check/check_messages.h"
#include "format/csv_format.h"
#include "format/format_output.h"
#include "format/json_format.h"
#include "format/svg_chart.h"
#include "output/messages.h"
#include "output/open_failure_text.h"
#include "output/text_output.h"

namespace orglist {

int run_format(Platform& platform, const OrganisationSource& source, Format format) {
  const Messages messages(platform);
  OpenResult opened = platform.open_organisation(source);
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
  OrganisationInput input(*file, source.input_encoding);
  FormatOutput out(platform.standard_output());
  switch (format) {
    case Format::kJson:
      write_json(input.reader(), out);
      break;
    case Format::kCsv:
      write_csv(input.reader(), out, messages);
      break;
    case Format::kSvg:
      if (write_svg(input.reader(), out) == ChartResult::kTooLarge) {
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
  return out.failed() ? kExitWriteFailed : kExitOk;
}

}  // namespace orglist
