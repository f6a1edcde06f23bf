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

// A file in a folder of its own, replaced as the fix replaces it.
class PosixReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/orglist-replace-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    folder_ = folder;
    file_ = folder_ / "zirk1.txt";
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Replaces the file's content with "fixed\n"; the file's stamp is as it
  // was for the first `looks` looks.
  ReplaceResult replace(int looks) {
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ReplaceResult::failed(ReplaceFailure::kOther, "not opened");
    const FileStamp stamp{.size = 10, .modified = 1, .changed = 1};
    testing::MemorySource content("fixed\n");
    const ReplaceResult result =
        replace_content(posix_replace_steps(file_.c_str(), fd,
                                            std::make_unique<FileWrittenLater>(stamp, looks), stamp)
                            .get(),
                        content);
    ::close(fd);
    return result;
  }

  // Whether the folder holds the file alone, as it was.
  void expect_left_as(const std::string& before) {
    EXPECT_EQ(names_in(folder_), std::vector<std::string>{"zirk1.txt"});
    EXPECT_EQ(content_of(file_), before);
  }

  fs::path folder_;
  fs::path file_;
};

// Written to before the new file is complete, or while the copy of it as it
// was is made: either way the file is left as it was, and nothing is left
// beside it.
TEST_F(PosixReplaceTest, AFileWrittenBeforeTheRenameIsLeftAsItWas) {
  for (const int looks : {0, 1}) {
    SCOPED_TRACE(looks);
    std::ofstream(file_, std::ios::binary) << "as it was\n";
    EXPECT_EQ(replace(looks).failure, ReplaceFailure::kChanged);
    expect_left_as("as it was\n");
  }
}

// The new file reaches the disk before it takes the file's place: where it
// cannot, the file stays as it was.
TEST_F(PosixReplaceTest, ANewFileThatCannotBeSyncedReplacesNothing) {
  std::ofstream(file_, std::ios::binary) << "as it was\n";
  g_fail_fsync = true;
  const ReplaceResult result = replace(1000);
  const bool synced = !g_fail_fsync;
  g_fail_fsync = false;
  EXPECT_TRUE(synced) << "the new file was never synced";
  EXPECT_FALSE(result.ok());
  expect_left_as("as it was\n");
}

// Ended by a signal while it copies the file to its backup (a file system
// without hard links): nothing of the run is left, the backup included.
TEST_F(PosixReplaceTest, ASignalWhileTheBackupIsCopiedLeavesNothingBehind) {
  const std::string before(100000, 'x');
  std::ofstream(file_, std::ios::binary) << before;
  const pid_t pid = ::fork();
  if (pid == 0) {
    g_no_links = true;
    g_terminate_at_read = 2;
    replace(1000);
    ::_exit(0);  // not ended by the signal: the copy was never read
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  expect_left_as(before);
}

}  // namespace
}  // namespace orglist
