// The program's exit statuses. When several apply, the lowest one other than
// kExitOk wins.
#ifndef ORGLIST_APP_EXIT_STATUS_H_
#define ORGLIST_APP_EXIT_STATUS_H_

namespace orglist {

inline constexpr int kExitOk = 0;
inline constexpr int kExitCannotOpen = 1;   // the organisation file could not be opened
inline constexpr int kExitWriteFailed = 2;  // some output was lost
inline constexpr int kExitErrorsFound = 3;  // a check found errors in the file
inline constexpr int kExitTooLarge = 4;     // too many names for the chart --format=svg draws
inline constexpr int kExitUsage = 64;       // the command line is wrong

}  // namespace orglist

#endif  // ORGLIST_APP_EXIT_STATUS_H_
