// End-to-end cases of --fix: the built program run on files in a fresh
// temporary folder, and what it leaves there: the file with the intended
// bytes and the file as it was beside it, or, where it refuses or fails, the
// folder exactly as it was (the file's data, inode, mode and times).
//
// ORGLIST_PROGRAM, ORGLIST_LAUNCHER and ORGLIST_TARGET=windows mean what they
// mean for the other end-to-end cases.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "program_under_test.h"

namespace {

namespace fs = std::filesystem;
using orglist::testing::launcher_words;
using orglist::testing::read_file;
using orglist::testing::Result;
using orglist::testing::Snapshot;
using orglist::testing::snapshot;
using orglist::testing::Start;
using orglist::testing::windows_target;

// 國立山海大學, 文學院, 中文學系, 歷史學系, 理學院 in Big5.
const std::string kSchool = "\xB0\xEA\xA5\xDF\xA4\x73\xAE\xFC\xA4\x6A\xBE\xC7";
const std::string kArts = "\xA4\xE5\xBE\xC7\xB0\x7C";
const std::string kChinese = "\xA4\xA4\xA4\xE5\xBE\xC7\xA8\x74";
const std::string kHistory = "\xBE\xFA\xA5\x76\xBE\xC7\xA8\x74";
const std::string kScience = "\xB2\x7A\xBE\xC7\xB0\x7C";

// Two departments under a count of 1, at line 4, CR LF, and as fixed.
const std::string kMiscounted = kSchool + "\r\n2\r\n" + kArts + "\r\n1\r\n" + kChinese + "\r\n" +
                                kHistory + "\r\n" + kScience + "\r\n0\r\n";
const std::string kFixed = kSchool + "\r\n2\r\n" + kArts + "\r\n2\r\n" + kChinese + "\r\n" +
                           kHistory + "\r\n" + kScience + "\r\n0\r\n";
const std::string kFixedSummary =
    "zirk1.txt: no problems found: 1 school, 2 colleges, 2 departments";

// UTF-8 text (of the Basic Multilingual Plane) as UTF-16, with its mark.
std::string utf16(const std::string& utf8, bool big_endian) {
  std::u16string units = u"\uFEFF";
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
    char16_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : (b & 0x0F);
    for (std::size_t k = 1; k < n; ++k) c = static_cast<char16_t>(c << 6 | (utf8[i + k] & 0x3F));
    units += c;
    i += n;
  }
  std::string out;
  for (const char16_t c : units) {
    out += static_cast<char>(big_endian ? c >> 8 : c & 0xFF);
    out += static_cast<char>(big_endian ? c & 0xFF : c >> 8);
  }
  return out;
}

class FixEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* program = std::getenv("ORGLIST_PROGRAM");
    ASSERT_NE(program, nullptr) << "ORGLIST_PROGRAM is not set";
    program_ = fs::absolute(program);
    char folder[] = "/tmp/orglist-fix-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    dir_ = folder;
    char aside[] = "/tmp/orglist-fix-aside-XXXXXX";
    ASSERT_NE(::mkdtemp(aside), nullptr);
    aside_ = aside;
  }
  void TearDown() override {
    if (!mounted_.empty()) ::umount2(mounted_.c_str(), MNT_DETACH);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    fs::remove_all(aside_, ignored);
    if (!reachable_.empty()) fs::remove_all(reachable_, ignored);
  }

  // A copy of the program in a folder of its own that every user may enter:
  // another user may not reach the checkout the program was built in.
  std::string reachable_program() {
    if (reachable_.empty()) {
      char folder[] = "/tmp/orglist-fix-program-XXXXXX";
      if (::mkdtemp(folder) == nullptr) return program_.string();
      reachable_ = folder;
      ::chmod(folder, 0755);
      fs::copy_file(program_, reachable_ / program_.filename());
      ::chmod((reachable_ / program_.filename()).c_str(), 0755);
    }
    return (reachable_ / program_.filename()).string();
  }

  // Makes `name` in the folder, with an mtime in the past, so that a write
  // during a run would show.
  void make(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    ASSERT_EQ(::chmod((dir_ / name).c_str(), mode), 0);
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, (dir_ / name).c_str(), times, AT_SYMLINK_NOFOLLOW);
  }

  std::string bytes_of(const std::string& name) const { return read_file(dir_ / name); }

  std::vector<std::string> folder(const std::string& sub = "") const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / sub)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs the program with `args` in the folder, as `start` says.
  Result run(const std::vector<std::string>& args, const Start& start = {}) {
    std::vector<std::string> words = launcher_words();
    words.push_back(start.as_other ? reachable_program() : program_.string());
    words.insert(words.end(), args.begin(), args.end());
    return run_in(dir_, aside_, words, start);
  }

  fs::path program_;
  fs::path dir_;
  fs::path aside_;  // the run's standard input, outside its folder
  fs::path reachable_;
  fs::path mounted_;
};

TEST_F(FixEndToEndTest, WritesTheIntendedBytesAndKeepsTheFileAsItWas) {
  const std::string xue =
      "國立山海大學\r\n2\r\n文學院\r\n1\r\n中文學系\r\n歷史學系\r\n理學院\r\n0\r\n";
  const std::string xue_fixed =
      "國立山海大學\r\n2\r\n文學院\r\n2\r\n中文學系\r\n歷史學系\r\n理學院\r\n0\r\n";
  const struct {
    const char* what;
    std::vector<std::string> reading;  // how the file is read
    std::string before;
    std::string after;
    std::string said;  // the lines before the check of the fixed file
    std::string summary;
  } cases[] = {
      {"Big5, CR LF", {}, kMiscounted, kFixed, "zirk1.txt: line 4: 1 -> 2\r\n", kFixedSummary},
      {"Big5, mixed line ends, a note after the count, a last line without its end",
       {},
       kSchool + "\n2\r\n" + kArts + "\n 1  (" + kChinese + ")\r\n" + kChinese + "\n" + kHistory +
           "\r\n" + kScience + "\n0",
       kSchool + "\n2\r\n" + kArts + "\n 2  (" + kChinese + ")\r\n" + kChinese + "\n" + kHistory +
           "\r\n" + kScience + "\n0",
       "zirk1.txt: line 4: 1 -> 2\r\n",
       "zirk1.txt: 0 errors, 1 warning"},
      {"UTF-8 with a mark, LF, a blank line among departments",
       {"-i", "auto"},
       "\xEF\xBB\xBF國立山海大學\n2\n文學院\n2\n中文學系\n\n歷史學系\n理學院\n0\n",
       "\xEF\xBB\xBF國立山海大學\n2\n文學院\n2\n中文學系\n歷史學系\n理學院\n0\n",
       "zirk1.txt: line 6: the blank line was removed\r\n",
       kFixedSummary + "; read as UTF-8 with a byte order mark (BOM)"},
      {"UTF-8 without a mark",
       {"-i", "utf-8"},
       xue,
       xue_fixed,
       "zirk1.txt: line 4: 1 -> 2\r\n",
       kFixedSummary + "; read as UTF-8"},
      {"UTF-16 LE",
       {"-i", "utf-16"},
       utf16(xue, false),
       utf16(xue_fixed, false),
       "zirk1.txt: line 4: 1 -> 2\r\n",
       kFixedSummary + "; read as UTF-16 LE"},
      {"UTF-16 BE, a count of 9 made 10",
       {"-i", "auto"},
       utf16("S\r\n9\r\nA\r\n0\r\nB\r\n0\r\nC\r\n0\r\nD\r\n0\r\nE\r\n0\r\nF\r\n0\r\nG\r\n0\r\n"
             "H\r\n0\r\nI\r\n0\r\nJ\r\n0\r\n",
             true),
       utf16("S\r\n10\r\nA\r\n0\r\nB\r\n0\r\nC\r\n0\r\nD\r\n0\r\nE\r\n0\r\nF\r\n0\r\nG\r\n0\r\n"
             "H\r\n0\r\nI\r\n0\r\nJ\r\n0\r\n",
             true),
       "zirk1.txt: line 2: 9 -> 10\r\n",
       "zirk1.txt: no problems found: 1 school, 10 colleges, 0 departments; read as UTF-16 BE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    for (const std::string& name : folder()) fs::remove(dir_ / name, ignored);
    make("zirk1.txt", c.before);
    std::vector<std::string> args = c.reading;
    args.push_back("--fix");
    const Result fixed = run(args);
    EXPECT_EQ(fixed.status, 0) << fixed.out << fixed.err;
    // What changed, where the file as it was is, then the check of the fixed file.
    EXPECT_TRUE(fixed.out.starts_with(c.said +
                                      "zirk1.txt: fixed with 1 change; the file as it was is "
                                      "kept as zirk1.txt.orig\r\n"))
        << fixed.out;
    EXPECT_TRUE(fixed.out.ends_with(c.summary + "\r\n")) << fixed.out;
    EXPECT_EQ(bytes_of("zirk1.txt"), c.after);
    EXPECT_EQ(bytes_of("zirk1.txt.orig"), c.before);
    EXPECT_EQ(folder(), (std::vector<std::string>{"zirk1.txt", "zirk1.txt.orig"}));
    args.back() = "--check";
    EXPECT_EQ(run(args).status, 0);
  }
}

// The report cannot be written, but the file is fixed: standard error says so.
TEST_F(FixEndToEndTest, AFixWithStandardOutputClosedIsSaidOnStandardError) {
  if (windows_target()) GTEST_SKIP() << "a closed handle is a POSIX shell's";
  make("zirk1.txt", kMiscounted);
  const Result result = run({"--fix"}, {.stdout_closed = true});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(bytes_of("zirk1.txt"), kFixed);
  EXPECT_EQ(result.err,
            "orglist: zirk1.txt: fixed with 1 change; the file as it was is kept as "
            "zirk1.txt.orig\norglist: what was changed could not be written to standard output\n");
}

TEST_F(FixEndToEndTest, AnEarlierBackupIsNeverOverwritten) {
  make("zirk1.txt", kMiscounted);
  make("zirk1.txt.orig", "first");
  make("zirk1.txt.orig.1", "second");
  const Snapshot first = snapshot(dir_ / "zirk1.txt.orig");
  const Snapshot second = snapshot(dir_ / "zirk1.txt.orig.1");
  const Result fixed = run({"--fix"});
  EXPECT_EQ(fixed.status, 0);
  EXPECT_NE(fixed.out.find("the file as it was is kept as zirk1.txt.orig.2\r\n"), std::string::npos)
      << fixed.out;
  EXPECT_EQ(bytes_of("zirk1.txt"), kFixed);
  EXPECT_EQ(bytes_of("zirk1.txt.orig.2"), kMiscounted);
  EXPECT_EQ(snapshot(dir_ / "zirk1.txt.orig"), first);
  EXPECT_EQ(snapshot(dir_ / "zirk1.txt.orig.1"), second);
}

// Each case leaves the folder exactly as it was: nothing written, nothing
// left half-made.
TEST_F(FixEndToEndTest, LeavesTheFileAsItWasAndSaysWhy) {
  const struct {
    const char* what;
    std::string file;
    mode_t mode;
    long size_limit;  // the file size limit of the run, if any
    bool as_other;    // run as another user, who may write the file but not its folder
    int status;
    std::string said;  // how standard output ends
    bool posix_only;
  } cases[] = {
      {"a clean file", kFixed, 0644, -1, false, 0,
       kFixedSummary + "\r\nzirk1.txt: nothing to fix; the file was not changed\r\n", false},
      {"a mistake no count explains", "S\r\n1\r\n" + std::string(50, 'C') + "\r\n0\r\n", 0644, -1,
       false, 3,
       "zirk1.txt: no count or blank line that --fix could change explains the errors; the file "
       "was not changed. Mend them by hand\r\n",
       false},
      // A count written as a Chinese numeral (三) beside a count off: the
      // numeral is no name to read the file around, and no change mends it,
      // so nothing is changed at all.
      {"a count without a number beside a count that is off",
       kSchool + "\r\n3\r\n" + kArts + "\r\n3\r\n" + kChinese + "\r\n" + kHistory + "\r\n" +
           kScience + "\r\n\xA4\x54\r\n" + kChinese + "\r\nE\r\n1\r\nM\r\n",
       0644, -1, false, 3,
       "zirk1.txt: no count or blank line that --fix could change explains the errors; the file "
       "was not changed. Mend them by hand\r\n",
       false},
      {"a read-only file", kMiscounted, 0444, -1, false, 1,
       "zirk1.txt: error: cannot open it: the file is read-only, and --fix changes only a file "
       "that may be written\r\n",
       false},
      {"a write over the file size limit", kMiscounted, 0644, 40, false, 1,
       "zirk1.txt: error: cannot fix it: the new file would be larger than this program may "
       "write; the file was left as it was\r\n",
       true},
      {"a folder where no file may be made", kMiscounted, 0666, -1, true, 1,
       "zirk1.txt: error: cannot fix it: no new file may be made in its folder; the file was left "
       "as it was\r\n",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.posix_only && windows_target()) continue;
    // A limit would hold for a launcher too, which writes files of its own.
    if (c.size_limit >= 0 && !launcher_words().empty()) continue;
    if (c.as_other && ::geteuid() != 0) continue;
    std::error_code ignored;
    for (const std::string& name : folder()) fs::remove(dir_ / name, ignored);
    make("zirk1.txt", c.file, c.mode);
    const Snapshot before = snapshot(dir_ / "zirk1.txt");
    // The folder: open to others, writable only by its owner.
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    const Result result = run({"--fix"}, {.size_limit = c.size_limit, .as_other = c.as_other});
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(result.out.ends_with(c.said)) << result.out;
    EXPECT_EQ(snapshot(dir_ / "zirk1.txt"), before);
    EXPECT_EQ(folder(), std::vector<std::string>{"zirk1.txt"});
  }
}

TEST_F(FixEndToEndTest, OnlyANamedRegularFileIsFixed) {
  Result result = run({"--fix", "-"}, {.input = kMiscounted});
  EXPECT_EQ(result.status, 64);
  EXPECT_EQ(result.err,
            "orglist: --fix changes only a named file, not standard input: '-'; see 'orglist "
            "--help'\n");
  fs::create_directory(dir_ / "folder");
  result = run({"--fix", "folder"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "folder: error: cannot open it: a folder, a device or a pipe, not a file; name the "
            "organisation file itself\r\n");
  result = run({"--fix"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "zirk1.txt: error: cannot open it: no such file; check the name and the folder\r\n");
  EXPECT_EQ(folder(), std::vector<std::string>{"folder"});
  if (windows_target()) return;
  result = run({"--fix", "/dev/null"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "/dev/null: error: cannot open it: a folder, a device or a pipe, not a file; name the "
            "organisation file itself\r\n");
  // A FIFO that no one writes to is refused at once, not waited on; the run
  // would otherwise never end.
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0644), 0);
  result = run({"--fix", "fifo"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "fifo: error: cannot open it: a folder, a device or a pipe, not a file; name the "
            "organisation file itself\r\n");
}

TEST_F(FixEndToEndTest, AFullDiskLeavesTheFileAsItWas) {
  if (windows_target()) GTEST_SKIP() << "a POSIX file system";
  const fs::path disk = dir_ / "disk";
  fs::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount here: " << std::strerror(errno);
  }
  mounted_ = disk;
  make("disk/zirk1.txt", kMiscounted);
  // The rest of the disk, filled to its last byte.
  {
    const int fill = ::open((disk / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fill, 0);
    const std::string block(512, 'x');
    while (::write(fill, block.data(), block.size()) > 0) {
    }
    while (::write(fill, "x", 1) > 0) {
    }
    ::close(fill);
  }
  const Snapshot before = snapshot(disk / "zirk1.txt");
  const Result result = run({"--fix", "disk/zirk1.txt"});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.out.ends_with(
      "disk/zirk1.txt: error: cannot fix it: the disk is full; the file was left as it was\r\n"))
      << result.out;
  EXPECT_EQ(snapshot(disk / "zirk1.txt"), before);
  EXPECT_EQ(folder("disk"), (std::vector<std::string>{"filler", "zirk1.txt"}));
}

TEST_F(FixEndToEndTest, ASymbolicLinkStaysAndTheFileItLeadsToIsFixed) {
  if (windows_target()) GTEST_SKIP() << "a POSIX link";
  fs::create_directory(dir_ / "real");
  make("real/school.txt", kMiscounted);
  fs::create_symlink("real/school.txt", dir_ / "zirk1.txt");
  const Result result = run({"--fix"});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("the file as it was is kept as " +
                            (dir_ / "real" / "school.txt.orig").string() + "\r\n"),
            std::string::npos)
      << result.out;
  EXPECT_TRUE(fs::is_symlink(dir_ / "zirk1.txt"));
  EXPECT_EQ(fs::read_symlink(dir_ / "zirk1.txt"), "real/school.txt");
  EXPECT_EQ(bytes_of("real/school.txt"), kFixed);
  EXPECT_EQ(bytes_of("real/school.txt.orig"), kMiscounted);
  EXPECT_EQ(folder(), (std::vector<std::string>{"real", "zirk1.txt"}));
}

TEST_F(FixEndToEndTest, PermissionsAndOwnerAreKept) {
  if (windows_target()) GTEST_SKIP() << "POSIX permissions";
  for (const mode_t mode : {0640, 0604, 0660}) {
    SCOPED_TRACE(mode);
    std::error_code ignored;
    for (const std::string& name : folder()) fs::remove(dir_ / name, ignored);
    make("zirk1.txt", kMiscounted, mode);
    // Another owner, where this user may give the file away.
    const bool chowned =
        ::geteuid() == 0 && ::chown((dir_ / "zirk1.txt").c_str(), 65534, 65534) == 0;
    EXPECT_EQ(run({"--fix"}).status, 0);
    struct stat st;
    ASSERT_EQ(::stat((dir_ / "zirk1.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    if (chowned) {
      EXPECT_EQ(st.st_uid, 65534u);
      EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_EQ(bytes_of("zirk1.txt"), kFixed);
  }
}

}  // namespace
