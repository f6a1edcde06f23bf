// The program as its command line directs it: list, check, help or version.
#ifndef ORGLIST_APP_PROGRAM_H_
#define ORGLIST_APP_PROGRAM_H_

#include "platform/platform.h"

namespace orglist {

// The version, as the build names it (made from cmake/version.cc.in).
extern const char kVersion[];

// Runs the program with the command line `argv` (`argc` words, the program's
// name first) and returns its exit status (exit_status.h).
int run_program(Platform& platform, int argc, const char* const* argv);

}  // namespace orglist

#endif  // ORGLIST_APP_PROGRAM_H_
