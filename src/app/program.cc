/*
 * Turns a command line into one run and gives back that run's exit status. The words are parsed
 * first, then the platform is told how output is to be encoded, and Messages is made after that;
 * nothing here writes before those steps are done. Help, version and usage errors are answered on
 * the spot, while the check, the fix, the formats and the listing each go to a run of their own,
 * which gets the platform and the parsed source.
 */
#include "app/program.h"

#include <string_view>

#include "app/check_run.h"
#include "app/command_line.h"
#include "app/exit_status.h"
#include "app/fix_run.h"
#include "app/format_run.h"
#include "app/listing_run.h"
#include "output/messages.h"
#include "output/text_output.h"

namespace orglist {
namespace {

// The help, as tr() finds it in the catalog.
constexpr const char* kHelp =
    N_("Usage: orglist [OPTION]... [FILE]\n"
       "Lists the school, its colleges and their departments named in FILE (zirk1.txt\n"
       "in the current directory when none is named, standard input when FILE is -),\n"
       "each line led by a Traditional Chinese label, then waits for Enter. On a\n"
       "terminal, the mistakes the check finds in FILE follow the listing; where\n"
       "--fix can mend all but characters to mend by hand, F (either width) and\n"
       "Enter at the wait mends them as --fix does, then waits for Enter again.\n"
       "FILE may also be a sheet that keeps the organisation: a .csv file (a row\n"
       "per department: school, college, department, as a spreadsheet saves it)\n"
       "or a .json file, as --format=csv and --format=json write them. It is listed\n"
       "as the organisation file made from it; W (either width) and Enter at the\n"
       "wait writes that file as zirk1.txt in the sheet's folder, a zirk1.txt there\n"
       "kept as zirk1.txt.orig, then waits for Enter again.\n"
       "\n"
       "  --check           report what is wrong with FILE; list nothing, do not wait\n"
       "  --fix             write in FILE the counts the check is certain of (those\n"
       "                    typed in full-width digits in 0-9), and remove the blank\n"
       "                    lines that put the names off; nothing else changes, and\n"
       "                    the mistakes left are said. FILE as it was is kept as\n"
       "                    FILE.orig (or FILE.orig.1, ...). The one option that\n"
       "                    writes FILE\n"
       "  --no-pause        write no prompt and do not wait for Enter\n"
       "  -i, --input-encoding=big5|utf-8|utf-16|auto\n"
       "                    read FILE as saved in Big5, UTF-8 (with or without a byte\n"
       "                    order mark), UTF-16 (as its mark says; little-endian\n"
       "                    without one), or whichever its mark or text shows (auto,\n"
       "                    the default: UTF-8 only when the text is UTF-8 and not\n"
       "                    Big5); a character Big5 lacks is read as ?\n"
       "  --encoding=big5   write Big5 (code page 950) bytes, wherever output goes\n"
       "  --encoding=utf-8  write UTF-8, wherever output goes\n"
       "                    (by default a terminal or console gets what it shows;\n"
       "                    elsewhere the listing is Big5 and messages follow the\n"
       "                    locale)\n"
       "  --format=svg|csv|json|text\n"
       "                    write FILE to standard output as an organisation chart\n"
       "                    (SVG), a spreadsheet (CSV, a row per department) or JSON,\n"
       "                    in UTF-8 (on a terminal, shown as text); no prompt, no\n"
       "                    wait. A FILE with mistakes is written as the listing\n"
       "                    reads it, with a warning on standard error; the status\n"
       "                    stays 0.\n"
       "                    text: the organisation file, in Big5 with its counts:\n"
       "                    made from a sheet, or FILE with the changes --fix\n"
       "                    would make, and nothing where they cannot all be made\n"
       "  --from=text|csv|json\n"
       "                    read FILE as the organisation file (text), or as a\n"
       "                    sheet; by default, as its name ends (.csv, .json)\n"
       "  -h, --help        show this help and end\n"
       "  -V, --version     show the version and end\n"
       "  --                end the options, so that FILE may start with -\n"
       "\n"
       "Exit status:\n"
       "  0   done; with --check, no errors were found (warnings may have been);\n"
       "      with --fix, none remain\n"
       "  1   FILE could not be opened; with --fix, also: FILE could not be replaced,\n"
       "      and is as it was\n"
       "  2   writing to standard output failed\n"
       "  3   with --check, errors were found; with --fix, errors remain; a sheet\n"
       "      that cannot be read, or --format=text that cannot be written\n"
       "  4   with --format=svg, more names than a chart holds (10000)\n"
       "  64  the command line is wrong\n"
       "When several apply, the lowest number other than 0 wins.\n");

// The help is the answer asked for, so it goes to standard output and ends with 0; a usage error
// goes to standard error instead.
int write_help(Platform& platform, const Messages& messages) {
  TextOutput out(platform.standard_output());
  // kHelp is itself the key for the catalog, so a changed word in it needs the same change in the
  // translations, or tr() no longer finds them.
  out.write_utf8(messages.tr(kHelp));
  // Flushed before failed() is asked, since a write error may not show until the text held back
  // goes out. On a full disk the status is then 2, not 0.
  out.flush();
  return out.failed() ? kExitWriteFailed : kExitOk;
}

}  // namespace

int run_program(Platform& platform, int argc, const char* const* argv) {
  // Comes before the parse, so that whatever the platform does with the words is done when
  // parse_command_line reads them.
  platform.command_line(argc, argv);
  // A wrong command line is no separate failure here: it comes back as the action kUsageError with
  // its problem and word, so output is set up as usual before the error is told. Whether options
  // may be written with a slash is the platform's to say, not the parser's.
  const CommandLine line = parse_command_line(argc, argv, platform.accepts_slash_options());
  // Only a listing's standard output carries Big5 that callers rely on, and
  // a format's its own UTF-8, passed as it is wherever it goes; everything
  // else the program writes is a message to a person.
  platform.start_output(line.encoding, line.action == Action::kList     ? StreamText::kListing
                                       : line.action == Action::kFormat ? StreamText::kData
                                                                        : StreamText::kMessages);
  // Serves the usage error and the help. The other runs are handed the platform alone; the
  // listing, for one, makes its own Messages when it needs one.
  const Messages messages(platform);
  // Each case returns except kList, which leaves the switch for the listing below. There is no
  // default, so an action added without a case of its own would list the file.
  switch (line.action) {
    // For an unknown option --bogus this writes: orglist: an unknown option: '--bogus'; see
    // 'orglist --help'. The problem is translated, but the word is passed as native text because
    // it comes from the command line as typed.
    case Action::kUsageError: {
      TextOutput err(platform.standard_error(), LineEnd::kLf);
      // TRANSLATORS: %1$s says what is wrong, such as "an unknown option";
      // %2$s is the word of the command line it is about.
      Messages::write(err, messages.tr("orglist: %1$s: '%2$s'; see 'orglist --help'\n"),
                      {MessageArg::text(messages.tr(line.problem)), MessageArg::native(line.word)});
      err.flush();
      // The status is 64 whether or not the message could be written, for status 2 speaks of
      // standard output alone.
      return kExitUsage;
    }
    case Action::kHelp:
      return write_help(platform, messages);
    // Not passed through tr(), so the version reads the same in every language. Standard output's
    // TextOutput ends lines with CR LF, so each \n here goes out as both bytes.
    case Action::kVersion: {
      TextOutput out(platform.standard_output());
      out.write("orglist ");
      out.write(kVersion);
      out.write("\nLicence: MIT\n");
      out.flush();
      return out.failed() ? kExitWriteFailed : kExitOk;
    }
    // The check, the fix and the formats are not given line.pause; it reaches the listing alone.
    case Action::kCheck:
      return run_check(platform, line.source);
    case Action::kFix:
      return run_fix(platform, line.source);
    case Action::kFormat:
      return run_format(platform, line.source, line.format);
    case Action::kList:
      break;
  }
  // With --no-pause, pause is false and the listing writes no prompt and reads no Enter. Otherwise
  // it waits even after a file that could not be opened, and returns 1 only then; that 1 also wins
  // over a failed write, which alone would give 2.
  ListingOptions options;
  options.source = line.source;
  options.pause = line.pause;
  return run_organisation_listing(platform, options);
}

}  // namespace orglist
