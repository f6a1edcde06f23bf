// How the test programs find the program they run: ORGLIST_PROGRAM names it,
// ORGLIST_LAUNCHER (words separated by spaces) a command to run it through,
// and ORGLIST_TARGET=windows says that it is a Windows program.
#ifndef ORGLIST_TESTS_PROGRAM_UNDER_TEST_H_
#define ORGLIST_TESTS_PROGRAM_UNDER_TEST_H_

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace orglist::testing {

inline bool windows_target() {
  const char* target = std::getenv("ORGLIST_TARGET");
  return target != nullptr && std::string(target) == "windows";
}

inline std::vector<std::string> launcher_words() {
  std::vector<std::string> words;
  if (const char* launcher = std::getenv("ORGLIST_LAUNCHER")) {
    std::istringstream in(launcher);
    for (std::string w; in >> w;) words.push_back(w);
  }
  return words;
}

}  // namespace orglist::testing

#endif  // ORGLIST_TESTS_PROGRAM_UNDER_TEST_H_
