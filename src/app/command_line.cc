/*
 * Reads the program's words in a single pass, then settles what they ask for together. The pass
 * stores values straight into the result but keeps check, fix, help and version as local flags, so
 * that options and the file name may come in any order. The first bad word ends the pass with a
 * usage error, while clashes between modes are looked for after the last word.
 */
#include "app/command_line.h"

#include <string_view>

#include "encoding/encoding_names.h"
#include "output/messages.h"

namespace orglist {
namespace {

// Each of these three texts serves both spellings of its option, with "=" and with the value as
// the next word, so that the two report the same problem.
constexpr const char* kUnknownInputEncoding =
    N_("an unknown input encoding (big5, utf-8, utf-16 or auto)");
constexpr const char* kUnknownFormat = N_("an unknown format (svg, csv, json or text)");
constexpr const char* kUnknownForm = N_("an unknown input form (text, csv or json)");

// Starts from a fresh CommandLine, so nothing read before the bad word reaches the caller, not
// even --no-pause. Only the pointers are kept: the texts must outlive the result, as literals and
// the strings of argv do.
CommandLine usage_error(const char* problem, const char* word) {
  CommandLine line;
  line.action = Action::kUsageError;
  line.problem = problem;
  line.word = word;
  return line;
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv, bool slash_options) {
  CommandLine line;
  bool check = false;
  const char* fix = nullptr;  // the word that asked for it
  bool help = false;
  bool version = false;
  bool file_named = false;
  bool options_ended = false;
  bool form_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    // A lone "-" and an empty word are too short to be options, and go on as file names.
    const bool is_option = !options_ended && word.size() > 1 && word[0] == '-';
    // "/?" does not start with '-', so it needs its own way past this branch. With slash options
    // off, or after "--", it is a file name.
    if (!is_option && !(slash_options && !options_ended && word == "/?")) {
      if (file_named) return usage_error(N_("a second file name (one file at a time)"), argv[i]);
      line.source.name = argv[i];
      line.source.standard_input = word == "-" && !options_ended;
      file_named = true;
    } else if (word == "--") {
      // is_option is false from the next word on, so a second "--" is taken as a file name.
      options_ended = true;
    } else if (word == "--check") {
      check = true;
    } else if (word == "--fix") {
      fix = argv[i];
    } else if (word == "--no-pause") {
      line.pause = false;
    } else if (word == "--help" || word == "-h" || word == "/?") {
      help = true;
    } else if (word == "--version" || word == "-V") {
      version = true;
    } else if (word.substr(0, 11) == "--encoding=") {
      if (!output_encoding_named(word.substr(11), line.encoding)) {
        return usage_error(N_("an unknown encoding (big5 or utf-8)"), argv[i]);
      }
    } else if (word == "--encoding") {
      if (i + 1 == argc)
        return usage_error(N_("an option without its value (write it after the option)"), argv[i]);
      // The next word is the value whatever it looks like, and argv[i] then stands at it:
      // "--encoding --check" is reported with the word "--check".
      if (!output_encoding_named(argv[++i], line.encoding)) {
        return usage_error(N_("an unknown encoding (big5 or utf-8)"), argv[i]);
      }
    } else if (word.substr(0, 17) == "--input-encoding=") {
      if (!input_encoding_named(word.substr(17), line.source.input_encoding)) {
        return usage_error(kUnknownInputEncoding, argv[i]);
      }
    } else if (word == "--input-encoding" || word == "-i") {
      if (i + 1 == argc)
        return usage_error(N_("an option without its value (write it after the option)"), argv[i]);
      if (!input_encoding_named(argv[++i], line.source.input_encoding)) {
        return usage_error(kUnknownInputEncoding, argv[i]);
      }
    } else if (word.substr(0, 9) == "--format=") {
      if (!format_named(word.substr(9), line.format)) return usage_error(kUnknownFormat, argv[i]);
    } else if (word == "--format") {
      if (i + 1 == argc) return usage_error(N_("an option without its value"), argv[i]);
      if (!format_named(argv[++i], line.format)) return usage_error(kUnknownFormat, argv[i]);
    } else if (word.substr(0, 7) == "--from=") {
      if (!input_form_named(word.substr(7), line.source.form))
        return usage_error(kUnknownForm, argv[i]);
      form_given = true;
    } else if (word == "--from") {
      if (i + 1 == argc)
        return usage_error(N_("an option without its value (write it after the option)"), argv[i]);
      if (!input_form_named(argv[++i], line.source.form)) return usage_error(kUnknownForm, argv[i]);
      form_given = true;
    } else {
      return usage_error(N_("an unknown option"), argv[i]);
    }
  }
  // A sheet dropped on the program is read as what its name says.
  if (!form_given && file_named && !line.source.standard_input) {
    // Waits for the end of the pass because --from may follow the file name, and a form asked for
    // outright wins over the name.
    line.source.form = input_form_of_file(line.source.name);
  }
  // Help, then version, come before the clashes: "--check --format=csv --help" gives help. A word
  // refused in the pass has already returned, so "--bogus --help" is still a usage error.
  if (help) {
    line.action = Action::kHelp;
  } else if (version) {
    line.action = Action::kVersion;
  } else if (check && line.format != Format::kNone) {
    return usage_error(N_("an option that does not go with --format"), "--check");
  } else if (fix != nullptr && line.format != Format::kNone) {
    return usage_error(N_("an option that does not go with --format"), fix);
  } else if (fix != nullptr && check) {
    return usage_error(N_("an option that does not go with --check"), fix);
  } else if (fix != nullptr && line.source.form != InputForm::kText) {
    return usage_error(N_("--fix changes an organisation file, not a sheet (--format=text writes"
                          " one from it)"),
                       fix);
  } else if (fix != nullptr && line.source.standard_input) {
    return usage_error(N_("--fix changes only a named file, not standard input"), line.source.name);
  } else if (fix != nullptr) {
    line.action = Action::kFix;
  } else if (check) {
    line.action = Action::kCheck;
  } else if (line.format != Format::kNone) {
    line.action = Action::kFormat;
  }
  return line;
}

}  // namespace orglist
