/*
 * Quotes file names for pasting into a shell. shell_word() quotes the whole name as soon as one
 * byte needs it, and file_argument() adds the guard against names that look like options. The
 * POSIX test lists what may stay bare, while the one for the command prompt lists what may not.
 */
#include "output/shell_word.h"

namespace orglist {
namespace {

bool is_plain_for_sh(unsigned char c) {
  if (c >= 0x80) return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("_./:@%+=,-").find(static_cast<char>(c)) != std::string_view::npos;
}

bool needs_quotes_for_cmd(unsigned char c) {
  return std::string_view(" \t&|<>^()[]{}=;!'+,`~%").find(static_cast<char>(c)) !=
         std::string_view::npos;
}

}  // namespace

std::string shell_word(std::string_view name, ShellStyle style) {
  // An empty name must be quoted, or it would vanish from the command line.
  bool plain = !name.empty();
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (style == ShellStyle::kPosixSh ? !is_plain_for_sh(byte) : needs_quotes_for_cmd(byte)) {
      plain = false;
    }
  }
  if (plain) return std::string(name);
  std::string word;
  if (style == ShellStyle::kWindowsCmd) {
    word.append("\"").append(name).append("\"");
    return word;
  }
  word.append("'");
  for (const char c : name) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
      word.append("'\\''");
    } else {
      word.push_back(c);
    }
  }
  word.append("'");
  return word;
}

bool shell_reads_exactly(std::string_view name, ShellStyle style) {
  if (style != ShellStyle::kWindowsCmd) return true;
  const std::size_t first = name.find('%');
  // One % alone cannot enclose a variable name, so "100%.txt" passes and "%x%.txt" does not.
  return first == std::string_view::npos || name.find('%', first + 1) == std::string_view::npos;
}

std::string file_argument(std::string_view name, ShellStyle style) {
  std::string words = name.starts_with('-') ? "-- " : "";
  words.append(shell_word(name, style));
  return words;
}

}  // namespace orglist
