// A run of the built program in a folder, to its end: its command line,
// standard input from a file beside the folder, standard output and error
// read through pipes, and the state of a file the run must leave alone.
#ifndef ORGLIST_TESTS_PROGRAM_RUN_H_
#define ORGLIST_TESTS_PROGRAM_RUN_H_

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program_under_test.h"

namespace orglist::testing {

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// What a run must leave of a file it does not change.
struct Snapshot {
  bool exists = false;
  ino_t inode = 0;
  mode_t mode = 0;
  timespec mtime{};
  timespec ctime{};
  std::string content;

  bool operator==(const Snapshot& o) const {
    return exists == o.exists && inode == o.inode && mode == o.mode &&
           mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
           ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec &&
           content == o.content;
  }
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline Snapshot snapshot(const std::filesystem::path& path) {
  Snapshot s;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return s;
  s = {true, st.st_ino, st.st_mode, st.st_mtim, st.st_ctim, read_file(path)};
  return s;
}

// How a run is started, beyond its command line.
struct Start {
  std::string input{};    // standard input
  long size_limit = -1;   // the file size limit in bytes, if one is set
  bool as_other = false;  // as the user nobody (needs root)
  bool stdout_closed = false;
  // As this user and group, the group its only one (needs root); -1: as is.
  long uid = -1;
  long gid = -1;
};

// Runs `words` in the folder `dir`, as `start` says; `aside` is a folder of
// the test's own for standard input.
inline Result run_in(const std::filesystem::path& dir, const std::filesystem::path& aside,
                     std::vector<std::string> words, const Start& start) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::ofstream(aside / "in", std::ios::binary) << start.input;
  // Pipes, on which no file size limit holds.
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    const int in = ::open((aside / "in").c_str(), O_RDONLY);
    if (in < 0) ::_exit(125);
    ::dup2(in, 0);
    if (start.stdout_closed) {
      ::close(1);
    } else {
      ::dup2(out[1], 1);
    }
    ::dup2(err[1], 2);
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) ::unsetenv(name);
    ::setenv("LANG", "C", 1);
    if (start.size_limit >= 0) {
      const rlimit limit{static_cast<rlim_t>(start.size_limit),
                         static_cast<rlim_t>(start.size_limit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(124);
    }
    if (start.as_other &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(123);
    }
    if (start.uid >= 0) {
      const auto group = static_cast<gid_t>(start.gid);
      if (::setgroups(1, &group) != 0 || ::setgid(group) != 0 ||
          ::setuid(static_cast<uid_t>(start.uid)) != 0) {
        ::_exit(123);
      }
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Result result;
  const auto guard = std::chrono::steady_clock::now() + kHangGuard;
  // Both streams to their ends, which come when the run and all it
  // started have ended.
  pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&result.out, &result.err};
  for (int open_streams = 2; open_streams > 0 && std::chrono::steady_clock::now() < guard;) {
    if (::poll(streams, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(streams[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(streams[i].fd);
        streams[i].fd = -1;
        --open_streams;
      }
    }
  }
  for (const pollfd& p : streams) {
    if (p.fd >= 0) ::close(p.fd);
  }
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= guard) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "the run did not end";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace orglist::testing

#endif  // ORGLIST_TESTS_PROGRAM_RUN_H_
