// A file name written as a word of a command that a person can paste into
// the shell they type commands at, and that then names that very file.
#ifndef ORGLIST_OUTPUT_SHELL_WORD_H_
#define ORGLIST_OUTPUT_SHELL_WORD_H_

#include <string>
#include <string_view>

#include "io/shell_style.h"

namespace orglist {

// `name` as one word for `style`'s shell:
// - kPosixSh: as it is when it holds only letters, digits, bytes above ASCII
//   and _ . / : @ % + = , - (none of which the shell acts on), otherwise in
//   single quotes, each ' in it written as '\''.
// - kWindowsCmd: in double quotes when it is empty or holds a space, a TAB
//   or one of the characters the command prompt acts on or splits words at
//   (& | < > ^ ( ) [ ] { } = ; ! ' + , ` ~ %); as it is otherwise. A Windows
//   file name holds no double quote.
std::string shell_word(std::string_view name, ShellStyle style);

// Whether the shell, given shell_word(name, style), reads `name` exactly:
// not where the command prompt would expand a %VARIABLE% in it, which it
// does inside double quotes too.
bool shell_reads_exactly(std::string_view name, ShellStyle style);

// The words that hand `name` to orglist as its file: shell_word(), after
// "-- " when the name starts with '-' and would otherwise be read as an
// option.
std::string file_argument(std::string_view name, ShellStyle style);

}  // namespace orglist

#endif  // ORGLIST_OUTPUT_SHELL_WORD_H_
