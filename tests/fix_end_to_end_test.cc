// End-to-end cases of --fix: the built program run on files in a fresh
// temporary folder, and what it leaves there: the file with the intended
// bytes and the file as it was beside it, or, where it refuses or fails, the
// folder exactly as it was (the file's data, inode, mode and times).
//
// ORGLIST_PROGRAM, ORGLIST_LAUNCHER and ORGLIST_TARGET=windows mean what they
// mean for the other end-to-end cases.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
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
    words.push_back(start.as_other || start.uid >= 0 ? reachable_program() : program_.string());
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

// More changes than one list of them holds, counts and blank lines both,
// are all made in one run, in the file's own encoding.
TEST_F(FixEndToEndTest, AnyNumberOfChangesIsMadeInOneRun) {
  constexpr int kColleges = 1500;
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "Big5");
    const std::string college = utf8 ? "文學院" : kArts;
    const std::string department = utf8 ? "中文學系" : kChinese;
    // Each college says 1 department and has 2; every third has a blank
    // line among them as well. The last is as meant.
    std::string before =
        (utf8 ? "國立山海大學" : kSchool) + "\r\n" + std::to_string(kColleges) + "\r\n";
    std::string after = before;
    int changes = 0;
    for (int i = 0; i < kColleges; ++i) {
      const bool last = i + 1 == kColleges;
      const bool blank = i % 3 == 0 && !last;
      before += college + "\r\n" + (last ? "2" : "1") + "\r\n" + department + "\r\n" +
                (blank ? "\r\n" : "") + department + "\r\n";
      after += college + "\r\n2\r\n" + department + "\r\n" + department + "\r\n";
      changes += last ? 0 : blank ? 2 : 1;
    }
    std::error_code ignored;
    for (const std::string& name : folder()) fs::remove(dir_ / name, ignored);
    make("zirk1.txt", before);
    const Result fixed = run({"--fix"});
    EXPECT_EQ(fixed.status, 0) << fixed.out.substr(0, 2000) << fixed.err;
    EXPECT_EQ(bytes_of("zirk1.txt"), after);
    EXPECT_EQ(bytes_of("zirk1.txt.orig"), before);
    EXPECT_NE(fixed.out.find("zirk1.txt: fixed with " + std::to_string(changes) + " changes;"),
              std::string::npos)
        << fixed.out.substr(fixed.out.size() - 600);
    EXPECT_NE(fixed.out.find("more changes, up to line"), std::string::npos);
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
      // A count that is off, and one out of range that no change mends: a
      // partial fix would leave the listing as wrong as before.
      {"a count off beside a count out of range",
       "S\r\n2\r\nA\r\n1\r\nD1\r\nD2\r\nB\r\n99999999999999999999999\r\nD3\r\n", 0644, -1, false, 3,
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

// An access ACL as the kernel keeps it (system.posix_acl_access): the owner
// may read and write, the owning group nothing, user 1000 read and write.
std::string acl_letting_user_1000_write() {
  std::string acl = {2, 0, 0, 0};  // version 2, little-endian
  const auto entry = [&acl](unsigned tag, unsigned perm, unsigned id) {
    for (const unsigned value : {tag, perm}) {
      acl += static_cast<char>(value & 0xFF);
      acl += static_cast<char>(value >> 8);
    }
    for (int shift = 0; shift < 32; shift += 8) acl += static_cast<char>((id >> shift) & 0xFF);
  };
  constexpr unsigned kUndefined = 0xFFFFFFFF;
  entry(0x01, 6, kUndefined);  // the owner
  entry(0x02, 6, 1000);        // user 1000
  entry(0x04, 0, kUndefined);  // the owning group
  entry(0x10, 6, kUndefined);  // the mask
  entry(0x20, 0, kUndefined);  // others
  return acl;
}

std::string attribute(const fs::path& path, const char* name) {
  char value[256];
  const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
  return size < 0 ? std::string("<none>") : std::string(value, static_cast<std::size_t>(size));
}

TEST_F(FixEndToEndTest, TheAccessListAndExtendedAttributesAreKept) {
  if (windows_target()) GTEST_SKIP() << "POSIX attributes";
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set an access list for another user";
  make("zirk1.txt", kMiscounted, 0660);
  const fs::path file = dir_ / "zirk1.txt";
  const std::string acl = acl_letting_user_1000_write();
  if (::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
      ::setxattr(file.c_str(), "user.school", "112", 3, 0) != 0) {
    GTEST_SKIP() << "no access lists or user attributes here: " << std::strerror(errno);
  }
  const Result fixed = run({"--fix"});
  EXPECT_EQ(fixed.status, 0) << fixed.out;
  EXPECT_EQ(bytes_of("zirk1.txt"), kFixed);
  EXPECT_EQ(attribute(file, "system.posix_acl_access"), acl);
  EXPECT_EQ(attribute(file, "user.school"), "112");
  // Then user 1000, whom the list lets write, fixes it again: the owner
  // cannot be kept, and the owner would be shut out.
  make("zirk1.txt", kMiscounted, 0660);
  ASSERT_EQ(::chown(file.c_str(), 1002, 1002), 0);
  ASSERT_EQ(::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  const Snapshot before = snapshot(file);
  const Result refused = run({"--fix"}, {.uid = 1000, .gid = 1000});
  EXPECT_EQ(refused.status, 1) << refused.out;
  EXPECT_TRUE(refused.out.ends_with(
      "zirk1.txt: error: cannot fix it: the new file would belong to this user, and the file's "
      "owner, who may write it only as its owner, could no longer write it; ask the owner to fix "
      "it; the file was left as it was\r\n"))
      << refused.out;
  EXPECT_EQ(snapshot(file), before);
}

// A group's shared file, fixed by another member of the group: the owner
// cannot be kept, so its set-ID bits go, and the report says whose it is now.
TEST_F(FixEndToEndTest, WhereTheOwnerCannotBeKeptSetIdIsClearedAndSaid) {
  if (windows_target()) GTEST_SKIP() << "POSIX owners";
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as other users";
  make("zirk1.txt", kMiscounted, 06775);
  const fs::path file = dir_ / "zirk1.txt";
  ASSERT_EQ(::chown(file.c_str(), 1000, 2000), 0);
  ASSERT_EQ(::chmod(file.c_str(), 06775), 0);  // chown clears them
  ASSERT_EQ(::chown(dir_.c_str(), 0, 2000), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0775), 0);
  const Result fixed = run({"--fix"}, {.uid = 1001, .gid = 2000});
  EXPECT_EQ(fixed.status, 0) << fixed.out;
  EXPECT_NE(fixed.out.find("zirk1.txt: it belonged to user 1000 and group 2000; the fixed file "
                           "belongs to user 1001 and group 2000, as made by this user, and "
                           "set-user-ID and set-group-ID are cleared\r\n"),
            std::string::npos)
      << fixed.out;
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1001u);
  EXPECT_EQ(st.st_gid, 2000u);
  EXPECT_EQ(st.st_mode & 07777, 0775u);
  EXPECT_EQ(bytes_of("zirk1.txt"), kFixed);
  // What is kept as it was is set-ID only where it is still the owner's.
  ASSERT_EQ(::stat((dir_ / "zirk1.txt.orig").c_str(), &st), 0);
  EXPECT_TRUE(st.st_uid == 1000u || (st.st_mode & 06000) == 0) << std::oct << st.st_mode;
}

TEST_F(FixEndToEndTest, AStickyFolderThatForbidsTheReplaceIsToldBeforeAnythingIsMade) {
  if (windows_target()) GTEST_SKIP() << "POSIX folders";
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as other users";
  make("zirk1.txt", kMiscounted, 0666);
  ASSERT_EQ(::chown((dir_ / "zirk1.txt").c_str(), 1000, 1000), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 01777), 0);
  const Snapshot before = snapshot(dir_ / "zirk1.txt");
  const Result refused = run({"--fix"}, {.uid = 1001, .gid = 1001});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.out.ends_with(
      "zirk1.txt: error: cannot fix it: its folder lets only the file's owner, or the folder's, "
      "replace it; ask one of them to fix it; the file was left as it was\r\n"))
      << refused.out;
  EXPECT_EQ(snapshot(dir_ / "zirk1.txt"), before);
  EXPECT_EQ(folder(), std::vector<std::string>{"zirk1.txt"});
}

TEST_F(FixEndToEndTest, OtherNamesOfTheFileAreSaidToKeepItsOldContent) {
  if (windows_target()) GTEST_SKIP() << "POSIX hard links";
  make("zirk1.txt", kMiscounted);
  ASSERT_EQ(::link((dir_ / "zirk1.txt").c_str(), (dir_ / "copy.txt").c_str()), 0);
  const Result fixed = run({"--fix"});
  EXPECT_EQ(fixed.status, 0);
  EXPECT_NE(fixed.out.find("zirk1.txt: 1 other name of the file (a hard link) still holds it as "
                           "it was\r\n"),
            std::string::npos)
      << fixed.out;
  EXPECT_EQ(bytes_of("copy.txt"), kMiscounted);
  EXPECT_EQ(bytes_of("zirk1.txt"), kFixed);
}

// A name of 255 bytes, the most a folder holds: the new file's own name is
// short whatever the file's.
TEST_F(FixEndToEndTest, AFileOfTheLongestNameIsFixed) {
  const std::string name = std::string(251, 'n') + ".txt";
  make(name, kMiscounted);
  const Result fixed = run({"--fix", name});
  EXPECT_EQ(fixed.status, 0) << fixed.out;
  EXPECT_EQ(bytes_of(name), kFixed);
  // The copy as it was, its name cut to fit.
  EXPECT_EQ(bytes_of(std::string(250, 'n') + ".orig"), kMiscounted);
  EXPECT_EQ(folder().size(), 2u);
}

// How a fix is interrupted while it writes its new file.
struct Interruption {
  int signal;
  // Where no unnamed file can be made (here, /proc hidden from the run), the
  // new file has its name from the start, and the signal must remove it.
  bool named_from_the_start;
};

// Interrupted while it writes the new file, at the worst moment, the fix
// leaves the folder as it was.
TEST_F(FixEndToEndTest, AFixInterruptedWhileItWritesLeavesNothingBehind) {
  if (windows_target()) GTEST_SKIP() << "POSIX signals";
  if (!launcher_words().empty()) GTEST_SKIP() << "the launcher's own process would be killed";
  // Large enough that writing it takes a while: a department count that is
  // off, then half a million departments.
  std::string big = kSchool + "\r\n1\r\n" + kArts + "\r\n500001\r\n";
  for (int i = 0; i < 500000; ++i) big += "D\r\n";
  const Interruption interruptions[] = {
      {SIGKILL, false}, {SIGTERM, false}, {SIGINT, false}, {SIGHUP, false},
      {SIGTERM, true},  {SIGINT, true},   {SIGHUP, true},
  };
  for (const Interruption& how : interruptions) {
    SCOPED_TRACE(std::string(strsignal(how.signal)) +
                 (how.named_from_the_start ? ", the new file named from the start" : ""));
    // A busy machine may let a run write its file whole before this sees it
    // writing: then it is run again.
    bool caught = false;
    for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
      std::error_code ignored;
      for (const std::string& name : folder()) fs::remove(dir_ / name, ignored);
      make("zirk1.txt", big);
      const pid_t pid = ::fork();
      if (pid == 0) {
        if (how.named_from_the_start &&
            (::unshare(CLONE_NEWNS) != 0 ||
             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)) {
          ::_exit(125);
        }
        if (::chdir(dir_.c_str()) != 0) ::_exit(126);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        // A signal this test runs with ignored (under nohup, say) the fix
        // leaves ignored, as it should; here it is to end the run.
        ::signal(how.signal, SIG_DFL);
        ::execl(program_.c_str(), program_.c_str(), "--fix", "zirk1.txt", nullptr);
        ::_exit(127);
      }
      ASSERT_GT(pid, 0);
      // The moment: the new file is being written, unnamed, or under its
      // temporary name with no backup made yet.
      const fs::path fds = fs::path("/proc") / std::to_string(pid) / "fd";
      const auto writing = [&] {
        std::error_code error;
        if (how.named_from_the_start) {
          bool temporary = false;
          for (const auto& entry : fs::directory_iterator(dir_, error)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(".orglist-fix-")) {
              temporary = true;
            } else if (name != "zirk1.txt") {
              return false;
            }
          }
          return temporary;
        }
        for (const auto& fd : fs::directory_iterator(fds, error)) {
          const std::string target = fs::read_symlink(fd.path(), error).string();
          if (target.starts_with(dir_.string() + "/") && target.ends_with(" (deleted)")) {
            return true;
          }
        }
        return false;
      };
      bool ended = false;
      int status = 0;
      const auto guard = std::chrono::steady_clock::now() + orglist::testing::kHangGuard;
      while (!caught && !ended && std::chrono::steady_clock::now() < guard) {
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (ended || !writing()) continue;
        // Held still, so that the signal finds it where it was seen, however
        // long this process waits for the processor.
        ::kill(pid, SIGSTOP);
        ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
        if (!WIFSTOPPED(status)) {
          ended = true;
          continue;
        }
        caught = writing();
        if (!caught) ::kill(pid, SIGCONT);
      }
      if (ended && WIFEXITED(status) && WEXITSTATUS(status) == 125) {
        GTEST_SKIP() << "cannot hide /proc from a run here (needs root and mount namespaces)";
      }
      if (ended) continue;
      ::kill(pid, caught ? how.signal : SIGKILL);
      ::kill(pid, SIGCONT);
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      if (!caught) continue;
      EXPECT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(folder(), std::vector<std::string>{"zirk1.txt"});
      EXPECT_EQ(bytes_of("zirk1.txt"), big);
    }
    EXPECT_TRUE(caught) << "no run was seen writing";
  }
}

}  // namespace
