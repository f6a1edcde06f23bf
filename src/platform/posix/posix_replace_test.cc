#include "platform/posix/posix_replace.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fix/replace.h"
#include "testing/test_support.h"

namespace {
// Whether the next fsync() fails, as on a disk that cannot be written.
bool g_fail_fsync = false;
// Whether link() fails as on a file system without hard links.
bool g_no_links = false;
// The pread() after which the process is sent SIGTERM; 0 for none.
int g_terminate_at_read = 0;
}  // namespace

extern "C" int link(const char* from, const char* to) {
  if (g_no_links) {
    errno = EPERM;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0));
}

extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t at) {
  const ssize_t n = ::syscall(SYS_pread64, fd, buffer, size, at);
  if (g_terminate_at_read > 0 && --g_terminate_at_read == 0) ::raise(SIGTERM);
  return n;
}

// The system's own fsync, unless a test makes it fail: this test program's
// definition stands in front of the C library's.
extern "C" int fsync(int fd) {
  if (g_fail_fsync) {
    g_fail_fsync = false;
    errno = EIO;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace orglist {
namespace {

namespace fs = std::filesystem;

// The file being fixed, whose stamp is as it was for the first `looks` looks
// and changed after them: written to while the fix was under way.
class FileWrittenLater final : public ByteSource {
 public:
  FileWrittenLater(const FileStamp& stamp, int looks) : stamp_(stamp), looks_(looks) {}
  std::ptrdiff_t read(unsigned char*, std::size_t) override { return 0; }
  std::optional<FileStamp> stamp() const override {
    FileStamp seen = stamp_;
    if (++looked_ > looks_) ++seen.modified;
    return seen;
  }

 private:
  FileStamp stamp_;
  int looks_;
  mutable int looked_ = 0;
};

// The file as `file` holds it.
std::string content_of(const fs::path& file) {
  std::stringstream kept;
  kept << std::ifstream(file, std::ios::binary).rdbuf();
  return kept.str();
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Written to before the new file is complete, or while the copy of it as it
// was is made: either way the file is left as it was, and nothing is left
// beside it.
TEST(PosixReplaceTest, AFileWrittenBeforeTheRenameIsLeftAsItWas) {
  for (const int looks : {0, 1}) {
    SCOPED_TRACE(looks);
    char folder[] = "/tmp/orglist-replace-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const fs::path file = fs::path(folder) / "zirk1.txt";
    std::ofstream(file, std::ios::binary) << "as it was\n";
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const FileStamp stamp{.size = 10, .modified = 1, .changed = 1};
    testing::MemorySource content("fixed\n");
    const ReplaceResult result =
        replace_content(posix_replace_steps(file.c_str(), fd,
                                            std::make_unique<FileWrittenLater>(stamp, looks), stamp)
                            .get(),
                        content);
    ::close(fd);
    EXPECT_EQ(result.failure, ReplaceFailure::kChanged);
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"zirk1.txt"});
    EXPECT_EQ(content_of(file), "as it was\n");
    fs::remove_all(folder);
  }
}

// The new file reaches the disk before it takes the file's place: where it
// cannot, the file stays as it was.
TEST(PosixReplaceTest, ANewFileThatCannotBeSyncedReplacesNothing) {
  char folder[] = "/tmp/orglist-replace-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const fs::path file = fs::path(folder) / "zirk1.txt";
  std::ofstream(file, std::ios::binary) << "as it was\n";
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const FileStamp stamp{.size = 10, .modified = 1, .changed = 1};
  testing::MemorySource content("fixed\n");
  g_fail_fsync = true;
  const ReplaceResult result = replace_content(
      posix_replace_steps(file.c_str(), fd, std::make_unique<FileWrittenLater>(stamp, 1000), stamp)
          .get(),
      content);
  const bool synced = !g_fail_fsync;
  g_fail_fsync = false;
  ::close(fd);
  EXPECT_TRUE(synced) << "the new file was never synced";
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"zirk1.txt"});
  EXPECT_EQ(content_of(file), "as it was\n");
  fs::remove_all(folder);
}

// Ended by a signal while it copies the file to its backup (a file system
// without hard links): nothing of the run is left, the backup included.
TEST(PosixReplaceTest, ASignalWhileTheBackupIsCopiedLeavesNothingBehind) {
  char folder[] = "/tmp/orglist-replace-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const fs::path file = fs::path(folder) / "zirk1.txt";
  const std::string before(100000, 'x');
  std::ofstream(file, std::ios::binary) << before;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const FileStamp stamp{.size = 10, .modified = 1, .changed = 1};
    testing::MemorySource content("fixed\n");
    g_no_links = true;
    g_terminate_at_read = 2;
    replace_content(posix_replace_steps(file.c_str(), fd,
                                        std::make_unique<FileWrittenLater>(stamp, 1000), stamp)
                        .get(),
                    content);
    ::_exit(0);  // not ended by the signal: the copy was never read
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"zirk1.txt"});
  EXPECT_EQ(content_of(file), before);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace orglist
