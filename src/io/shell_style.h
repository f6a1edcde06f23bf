// The shell the user types commands at, as the platform finds it: a command
// shown to them is quoted for it (output/shell_word.h).
#ifndef ORGLIST_IO_SHELL_STYLE_H_
#define ORGLIST_IO_SHELL_STYLE_H_

namespace orglist {

enum class ShellStyle {
  kPosixSh,     // sh and the shells that quote as it does
  kWindowsCmd,  // the Windows command prompt
};

}  // namespace orglist

#endif  // ORGLIST_IO_SHELL_STYLE_H_
