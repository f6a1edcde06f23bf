#include "app/program.h"

#include <string_view>

#include "app/check_run.h"
#include "app/command_line.h"
#include "app/exit_status.h"
#include "app/format_run.h"
#include "app/run_sequence.h"
#include "output/messages.h"
#include "output/text_output.h"

namespace orglist {
namespace {

// The help, as tr() finds it in the catalog.
constexpr const char* kHelp =
    N_("Usage: orglist [OPTION]... [FILE]\n"
       "Lists the school, its colleges and their departments named in FILE (zirk1.txt\n"
       "in the current directory when none is named, standard input when FILE is -),\n"
       "each line led by a Traditional Chinese label, then waits for Enter.\n"
       "\n"
       "  --check           report what is wrong with FILE; list nothing, do not wait\n"
       "  --no-pause        write no prompt and do not wait for Enter\n"
       "  -i, --input-encoding=big5|utf-8|utf-16|auto\n"
       "                    read FILE as saved in Big5 (the default), UTF-8 (with or\n"
       "                    without a byte order mark), UTF-16 (with a mark), or\n"
       "                    whichever its mark or text shows (auto: UTF-8 only when\n"
       "                    the text is UTF-8 and not Big5); a character Big5 lacks\n"
       "                    is read as ?\n"
       "  --encoding=big5   write Big5 (code page 950) bytes, wherever output goes\n"
       "  --encoding=utf-8  write UTF-8, wherever output goes\n"
       "                    (by default a terminal or console is written in what it\n"
       "                    shows, anything else in Big5)\n"
       "  --format=svg|csv|json\n"
       "                    write FILE to standard output as an organisation chart\n"
       "                    (SVG), a spreadsheet (CSV, a row per department) or JSON,\n"
       "                    in UTF-8 wherever output goes; no prompt, no wait\n"
       "  -h, --help        show this help and end\n"
       "  -V, --version     show the version and end\n"
       "  --                end the options, so that FILE may start with -\n"
       "\n"
       "Exit status:\n"
       "  0   done; with --check, no errors were found (warnings may have been)\n"
       "  1   FILE could not be opened\n"
       "  2   writing to standard output failed\n"
       "  3   with --check, errors were found\n"
       "  4   with --format=svg, more names than a chart holds (10000)\n"
       "  64  the command line is wrong\n"
       "When several apply, the lowest number other than 0 wins.\n");

int write_help(Platform& platform, const Messages& messages) {
  TextOutput out(platform.standard_output());
  out.write_utf8(messages.tr(kHelp));
  out.flush();
  return out.failed() ? kExitWriteFailed : kExitOk;
}

}  // namespace

int run_program(Platform& platform, int argc, const char* const* argv) {
  platform.command_line(argc, argv);
  const CommandLine line = parse_command_line(argc, argv, platform.accepts_slash_options());
  // A format's output is its own UTF-8, passed as it is wherever it goes.
  platform.start_output(line.action == Action::kFormat ? OutputEncoding::kBig5 : line.encoding,
                        line.encoding);
  const Messages messages(platform);
  switch (line.action) {
    case Action::kUsageError: {
      TextOutput err(platform.standard_error(), LineEnd::kLf);
      // TRANSLATORS: %1$s says what is wrong, such as "an unknown option";
      // %2$s is the word of the command line it is about.
      Messages::write(err, messages.tr("orglist: %1$s: '%2$s'; see 'orglist --help'\n"),
                      {MessageArg::text(messages.tr(line.problem)), MessageArg::native(line.word)});
      err.flush();
      return kExitUsage;
    }
    case Action::kHelp:
      return write_help(platform, messages);
    case Action::kVersion: {
      TextOutput out(platform.standard_output());
      out.write("orglist ");
      out.write(kVersion);
      out.write("\nLicence: MIT\n");
      out.flush();
      return out.failed() ? kExitWriteFailed : kExitOk;
    }
    case Action::kCheck:
      return run_check(platform, line.source);
    case Action::kFormat:
      return run_format(platform, line.source, line.format);
    case Action::kList:
      break;
  }
  ListingOptions options;
  options.source = line.source;
  options.pause = line.pause;
  return run_organisation_listing(platform, options);
}

}  // namespace orglist
