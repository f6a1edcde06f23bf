/*
 * Turns the program's arguments into a CommandLine in one pass from left to right. The first word
 * that does not fit ends the pass with a usage error, which carries the problem and the word at
 * fault. Options only set flags or fields on the way; the action is chosen after the last word, so
 * a usage error wins even over a request for help.
 */
#include "command_line.h"

#include <string_view>

#include "messages.h"

namespace orglist {
namespace {

// Matches these exact spellings only; on false `encoding` keeps its value.
bool encoding_named(std::string_view name, OutputEncoding& encoding) {
  if (name == "big5" || name == "BIG5" || name == "Big5" || name == "cp950" || name == "CP950") {
    encoding = OutputEncoding::kBig5;
    return true;
  }
  if (name == "utf-8" || name == "UTF-8" || name == "utf8" || name == "UTF8") {
    encoding = OutputEncoding::kUtf8;
    return true;
  }
  return false;
}

bool input_encoding_named(std::string_view name, InputEncoding& encoding) {
  OutputEncoding output = OutputEncoding::kAuto;
  // Shares the spellings of the output option. The choice below relies on encoding_named setting
  // nothing but kBig5 or kUtf8 when it returns true.
  if (encoding_named(name, output)) {
    encoding = output == OutputEncoding::kBig5 ? InputEncoding::kBig5 : InputEncoding::kUtf8;
    return true;
  }
  if (name == "utf-16" || name == "UTF-16" || name == "utf16" || name == "UTF16") {
    encoding = InputEncoding::kUtf16;
    return true;
  }
  if (name == "auto" || name == "AUTO") {
    encoding = InputEncoding::kAuto;
    return true;
  }
  return false;
}

constexpr const char* kUnknownInputEncoding =
    N_("an unknown input encoding (big5, utf-8, utf-16 or auto)");

// Starts from a fresh CommandLine, so options read before the error are dropped.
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
  bool help = false;
  bool version = false;
  bool file_named = false;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    // A lone "-" is too short to be an option and falls through as a file name, standing for
    // standard input unless "--" came before.
    const bool is_option = !options_ended && word.size() > 1 && word[0] == '-';
    if (!is_option && !(slash_options && !options_ended && word == "/?")) {
      if (file_named) return usage_error(N_("a second file name"), argv[i]);
      line.source.name = argv[i];
      line.source.standard_input = word == "-" && !options_ended;
      file_named = true;
    } else if (word == "--") {
      options_ended = true;
    } else if (word == "--check") {
      check = true;
    } else if (word == "--no-pause") {
      line.pause = false;
    } else if (word == "--help" || word == "-h" || word == "/?") {
      help = true;
    } else if (word == "--version" || word == "-V") {
      version = true;
    } else if (word.substr(0, 11) == "--encoding=") {
      if (!encoding_named(word.substr(11), line.encoding)) {
        return usage_error(N_("an unknown encoding (big5 or utf-8)"), argv[i]);
      }
    } else if (word == "--encoding") {
      if (i + 1 == argc) return usage_error(N_("an option without its value"), argv[i]);
      // Takes the next word as the value whatever it looks like, and steps `i` past it, so the
      // error names the value and not the option.
      if (!encoding_named(argv[++i], line.encoding)) {
        return usage_error(N_("an unknown encoding (big5 or utf-8)"), argv[i]);
      }
    } else if (word.substr(0, 17) == "--input-encoding=") {
      if (!input_encoding_named(word.substr(17), line.source.input_encoding)) {
        return usage_error(kUnknownInputEncoding, argv[i]);
      }
    } else if (word == "--input-encoding" || word == "-i") {
      if (i + 1 == argc) return usage_error(N_("an option without its value"), argv[i]);
      if (!input_encoding_named(argv[++i], line.source.input_encoding)) {
        return usage_error(kUnknownInputEncoding, argv[i]);
      }
    } else {
      return usage_error(N_("an unknown option"), argv[i]);
    }
  }
  // Help goes before version and version before check, in whatever order they were given.
  if (help) {
    line.action = Action::kHelp;
  } else if (version) {
    line.action = Action::kVersion;
  } else if (check) {
    line.action = Action::kCheck;
  }
  return line;
}

}  // namespace orglist
