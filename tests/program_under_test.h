// How the test programs find the program they run: ORGLIST_PROGRAM names it,
// ORGLIST_LAUNCHER (words separated by spaces) a command to run it through,
// and ORGLIST_TARGET=windows says that it is a Windows program. Also how they
// wait for a run: for what it does, never for a set time, as a busy machine
// can hold any run up for seconds.
#ifndef ORGLIST_TESTS_PROGRAM_UNDER_TEST_H_
#define ORGLIST_TESTS_PROGRAM_UNDER_TEST_H_

#include <dirent.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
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

// How long a wait for a run goes on before the run counts as hung. Only a
// guard against a hang: far beyond what any run takes, through an emulator or
// under memcheck on a busy machine, so that it decides nothing about a run
// that goes as it should.
inline constexpr std::chrono::minutes kHangGuard(5);

// Adds to `states` the state of every thread of process `pid` and of the
// processes it started, as /proc gives them: R running, S asleep until
// something happens, D waiting for a device, Z ended.
inline void add_thread_states(pid_t pid, std::string& states) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (dir == nullptr) return;  // gone
  std::vector<pid_t> children;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string task = tasks + "/" + entry->d_name;
    std::ifstream stat(task + "/stat");
    std::string line;
    std::getline(stat, line);
    // "pid (name) state ...", where the name may hold anything.
    const std::size_t name_end = line.rfind(')');
    if (name_end != std::string::npos && name_end + 2 < line.size()) states += line[name_end + 2];
    std::ifstream started(task + "/children");
    for (pid_t child; started >> child;) children.push_back(child);
  }
  ::closedir(dir);
  for (pid_t child : children) add_thread_states(child, states);
}

// Whether the run `pid` has nothing to do until something reaches it: every
// thread of it and of what it started is asleep, or has ended.
inline bool asleep(pid_t pid) {
  std::string states;
  add_thread_states(pid, states);
  return states.find_first_not_of("SZX") == std::string::npos;
}

// Waits until the run `pid` has nothing left to do but wait, as at a pause,
// or has ended. False if it is still busy when the guard is out.
inline bool wait_until_asleep(pid_t pid) {
  const auto guard = std::chrono::steady_clock::now() + kHangGuard;
  while (!asleep(pid)) {
    if (std::chrono::steady_clock::now() >= guard) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace orglist::testing

#endif  // ORGLIST_TESTS_PROGRAM_UNDER_TEST_H_
