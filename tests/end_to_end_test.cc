// End-to-end cases: each runs the built program in a fresh temporary folder
// with a given "zirk1.txt", standard input and standard output, and checks
// the bytes written, the exit status, what is left of standard input and
// that the organisation file was not touched.
//
// ORGLIST_PROGRAM names the program to run. ORGLIST_LAUNCHER, if set, is a
// command (words separated by spaces) that the program is run through, and
// ORGLIST_TARGET=windows skips the cases that only make sense on POSIX
// systems (file modes, users, descriptors, /dev/full, SIGPIPE) and runs the
// ones that only make sense on Windows (share modes), with ORGLIST_HELPER
// naming the helper program that opens or deletes the file beside it.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "program_under_test.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kSchool = "\xBE\xC7\xAE\xD5\xA6\x57\xBA\xD9\x3A\x20";
const std::string kCollege = "\x20\x20\xBE\xC7\xB0\x7C\xA6\x57\xBA\xD9\x3A\x20";
const std::string kDepartment = "\x20\x20\x20\x20\xBE\xC7\xA8\x74\xA6\x57\xBA\xD9\x3A\x20";
const std::string kCannotOpen = "\xB5\x4C\xAA\x6B\xB6\x7D\xB1\xD2 zirk1.txt\r\n";
const std::string kPrompt = "Press <enter> to continue ...\r\n";

// 國立範例大學, 文學院 (中文學系, 歷史學系), 理學院 (0 departments), in Big5.
const std::string kSchoolName = "\xB0\xEA\xA5\xDF\xBD\x64\xA8\xD2\xA4\x6A\xBE\xC7";
const std::string kArts = "\xA4\xE5\xBE\xC7\xB0\x7C";
const std::string kChinese = "\xA4\xA4\xA4\xE5\xBE\xC7\xA8\x74";
const std::string kHistory = "\xBE\xFA\xA5\x76\xBE\xC7\xA8\x74";
const std::string kScience = "\xB2\x7A\xBE\xC7\xB0\x7C";
// 國立山海大學 in Big5.
const std::string kGuoLiShanHai = "\xB0\xEA\xA5\xDF\xA4\x73\xAE\xFC\xA4\x6A\xBE\xC7";
const std::string kTypicalFile = kSchoolName + "\r\n2\r\n" + kArts + "\r\n2\r\n" + kChinese +
                                 "\r\n" + kHistory + "\r\n" + kScience + "\r\n0\r\n";
const std::string kTypicalListing = kSchool + kSchoolName + "\r\n" + kCollege + kArts + "\r\n" +
                                    kDepartment + kChinese + "\r\n" + kDepartment + kHistory +
                                    "\r\n" + kCollege + kScience + "\r\n";

// The same school as Notepad saves it today, in UTF-8, and as "Unicode",
// UTF-16 LE with a byte order mark.
const std::string kTypicalUtf8 =
    "國立範例大學\r\n2\r\n文學院\r\n2\r\n中文學系\r\n歷史學系\r\n理學院\r\n0\r\n";
std::string utf16le(const std::string& utf8) {
  std::string out = "\xFF\xFE";
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;  // no more here
    char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
    for (std::size_t k = 1; k < length; ++k) code = code << 6 | (utf8[i + k] & 0x3F);
    out += static_cast<char>(code & 0xFF);
    out += static_cast<char>(code >> 8);
    i += length;
  }
  return out;
}
const std::string kTypicalSummary =
    "zirk1.txt: no problems found: 1 school, 2 colleges, 2 departments";
// kTypicalFile as --format=json writes it.
const std::string kTypicalJson =
    "{\n  \"school\": \"國立範例大學\",\n  \"colleges\": [\n    {\n      \"name\": \"文學院\",\n"
    "      \"departments\": [\n        \"中文學系\",\n        \"歷史學系\"\n      ]\n    },\n"
    "    {\n      \"name\": \"理學院\",\n      \"departments\": []\n    }\n  ]\n}\n";

// Counts that call for billions of listing lines, nearly all of them empty
// names past the end of the file: once output fails, only stopping the walk
// ends the run in time.
const std::string kBillionsOfLines = "S\n2147483647\nC\n2147483647\n";

enum class File {
  kRegular,  // holds file_bytes, mode 0644
  kMissing,
  kDirectory,
  kDanglingLink,
  kLinkLoop,              // a symbolic link to a second one that leads back to it
  kReadOnly,              // holds file_bytes, mode 0444
  kNotWritable,           // holds file_bytes, mode 0644, run as another user (needs root)
  kOnReadOnlyFilesystem,  // holds file_bytes, mode 0644, folder mounted read-only (needs root)
  kSparse1GiB,            // file_bytes, then zero bytes up to 1 GiB, never written to disk
  kHeldElsewhere,         // holds file_bytes; a second Windows process holds it, sharing nothing
  // Holds file_bytes; a second Windows process holds it open, sharing
  // reading and writing but not its deletion, which a replace needs.
  kHeldAgainstDeletion,
  kLeased,  // holds file_bytes; another process holds a read lease on it until it breaks
};

// One step of feeding a FIFO: these bytes are written, and then standard
// output must have become `output` before the next step. With
// `read_alone`, the program must also have read all of them first, so that
// they arrive in a read of their own.
struct FeedStep {
  std::string bytes;
  std::string output;
  bool read_alone = false;
};

// zirk1.txt as a FIFO: its bytes come from `feed`, one step at a time.
struct Fifo {
  std::vector<FeedStep> feed;
  bool close_output_after_first_step = false;  // the reader of standard output leaves then
};

// What happens to zirk1.txt while the run waits at the pause.
enum class AtPause {
  kNothing,
  kDelete,
  kReplace,        // another file is renamed over it
  kHelperDeletes,  // a second Windows process tries to delete it
};

// Standard input is one of these four.
// A pipe holding `bytes`, then the end of the data.
struct PipedInput {
  std::string bytes = "\n";
};
// A pipe whose `bytes` arrive only once the prompt is out and the run waits,
// and only after `at_pause` has been done to zirk1.txt.
struct InputAfterPrompt {
  std::string bytes = "\n";
  AtPause at_pause = AtPause::kNothing;
  bool non_blocking = false;  // the pipe is handed over with O_NONBLOCK set
};
// A regular file holding `bytes`.
struct SeekableInput {
  std::string bytes;
};
// No standard input: descriptor 0 is closed.
struct ClosedInput {};
using Input = std::variant<PipedInput, InputAfterPrompt, SeekableInput, ClosedInput>;

enum class Output {
  kPipe,
  kClosed,
  kDevFull,
  kBrokenPipe,                 // a pipe whose reading end is closed before the run
  kReaderLeavesAfterTwoLines,  // a pipe whose reader takes two lines and closes, as `| head -2`
  kFileSizeLimitZero,          // a file, with the file size limit at 0
  kAppendToTheFile,            // zirk1.txt itself, opened for appending
  kAppendToTheFileWithErrors,  // the same, standard error too, as `>> zirk1.txt 2>&1`
  kNonBlockingSlow,            // a pipe with O_NONBLOCK set, read only after a while, slowly
};

struct Case {
  std::string name;
  std::variant<File, Fifo> file = File::kRegular;
  std::string file_bytes{};
  Input input = PipedInput{};
  Output output = Output::kPipe;
  std::string expected_stdout{};
  int expected_status = 0;
  std::optional<std::string> stdin_left{};  // what the run must leave unread
  bool as_other_user = false;               // needs root; the program runs as nobody
  bool posix_only = false;
  bool windows_only = false;
  std::optional<std::string> expected_stderr{};  // standard error is captured only for this
  long stack_limit_kib = 0;                      // the program's stack size limit, if set
  bool without_launcher = false;                 // the limits would hit a launcher's own start-up
  const char* file_name = "zirk1.txt";           // the name the file is made under
  std::vector<std::string> args{};               // the command line after the program's name
  bool stdout_prefix = false;                    // expected_stdout is only how the output starts
  // The processor time the run may take; it is stopped once it has taken it.
  // Time on the processor, not on the clock: a busy machine makes a run
  // wait longer, not work longer.
  std::optional<std::chrono::seconds> max_run_time{};
  // Peak resident memory; a launcher's own would count, so only checked without one.
  long max_memory_kib = 0;
  // The locale settings ("NAME=VALUE") the run gets in place of the test's
  // own; LANG=C.UTF-8 where none are given.
  std::vector<std::string> locale{};
  std::string stdout_holds{};  // if set, only this part of standard output is checked
};

const std::string kOneErrorSummary =
    "zirk1.txt: 1 error, 0 warnings; the listing would not show what the file means\r\n";

// A school of `colleges` colleges of two departments each; college `added_to`
// has a third department that its count does not say.
std::string many_colleges(int colleges, int added_to) {
  std::string file = "S\n" + std::to_string(colleges) + "\n";
  for (int c = 1; c <= colleges; ++c) file += c == added_to ? "C\n2\nD\nD\nD\n" : "C\n2\nD\nD\n";
  return file;
}

// A school of one college with `departments` departments named D.
std::string big_file(int departments) {
  std::string file = "S\n1\nC\n" + std::to_string(departments) + "\n";
  for (int i = 0; i < departments; ++i) file += "D\n";
  return file;
}
std::string big_listing(int departments) {
  std::string listing = kSchool + "S\r\n" + kCollege + "C\r\n";
  for (int i = 0; i < departments; ++i) listing += kDepartment + "D\r\n";
  return listing;
}

const Case kCases[] = {
    // The fix opens the file, but another program keeps it from being
    // replaced: told in the words of a file that cannot be opened for it.
    {.name = "fix_of_a_file_another_program_holds",
     .file = File::kHeldAgainstDeletion,
     .file_bytes = many_colleges(2, 1),
     .expected_status = 1,
     .windows_only = true,
     .args = {"--fix", "zirk1.txt"},
     .stdout_holds = "zirk1.txt: error: cannot fix it: another program is using the file; close it "
                     "in that program and try again; the file was left as it was\r\n"},
    {.name = "cannot_be_deleted_while_open",
     .file_bytes = kTypicalFile,
     .input = InputAfterPrompt{.at_pause = AtPause::kHelperDeletes},
     .expected_stdout = kTypicalListing + kPrompt,
     .windows_only = true},
    {.name = "typical_file",
     .file_bytes = kTypicalFile,
     .expected_stdout = kTypicalListing + kPrompt},
    {.name = "lf_line_ends",
     .file_bytes = "S\n2\nC1\n1\nD1\nC2\n0\n",
     .expected_stdout = kSchool + "S\r\n" + kCollege + "C1\r\n" + kDepartment + "D1\r\n" +
                        kCollege + "C2\r\n" + kPrompt},
    {.name = "short_file_lists_empty_names",
     .file_bytes = "S\n2\nC1\n1\nD1\n",
     .expected_stdout = kSchool + "S\r\n" + kCollege + "C1\r\n" + kDepartment + "D1\r\n" +
                        kCollege + "\r\n" + kDepartment + "\r\n" + kPrompt},
    {.name = "empty_file", .file_bytes = "", .expected_stdout = kSchool + "\r\n" + kPrompt},
    {.name = "eof_byte_ends_the_data",
     .file_bytes = "S\n1\nC1\x1A\n0\nignored\n",
     .expected_stdout = kSchool + "S\r\n" + kCollege + "C1\r\n" + kPrompt},
    {.name = "pause_reads_only_its_line",
     .file_bytes = "S\n0\n",
     .input = PipedInput{"typed\r\nleft for others\n"},
     .expected_stdout = kSchool + "S\r\n" + kPrompt,
     .stdin_left = "left for others\n"},
    {.name = "pause_keeps_49_bytes",
     .file_bytes = "S\n0\n",
     .input = PipedInput{std::string(49, 'k') + "xyz\nnext\n"},
     .expected_stdout = kSchool + "S\r\n" + kPrompt,
     .stdin_left = "yz\nnext\n"},
    {.name = "pause_waits_for_enter",
     .file_bytes = "S\n0\n",
     .input = InputAfterPrompt{},
     .expected_stdout = kSchool + "S\r\n" + kPrompt,
     .stdin_left = ""},
    {.name = "stdin_at_its_end",
     .file_bytes = "S\n0\n",
     .input = PipedInput{""},
     .expected_stdout = kSchool + "S\r\n" + kPrompt},
    {.name = "stdin_closed",
     .file_bytes = "S\n0\n",
     .input = ClosedInput{},
     .expected_stdout = kSchool + "S\r\n" + kPrompt,
     .posix_only = true},
    {.name = "stdin_closed_missing_file",
     .file = File::kMissing,
     .input = ClosedInput{},
     .expected_stdout = kCannotOpen + kPrompt,
     .expected_status = 1,
     .posix_only = true},
    // Standard input as the organisation, but closed: it cannot be opened,
    // and both modes say so alike.
    {.name = "stdin_closed_as_the_file",
     .input = ClosedInput{},
     .expected_stdout = "\xB5\x4C\xAA\x6B\xB6\x7D\xB1\xD2 -\r\n",
     .expected_status = 1,
     .posix_only = true,
     .args = {"--no-pause", "-"}},
    {.name = "stdin_closed_as_the_file_checked",
     .input = ClosedInput{},
     .expected_stdout =
         "-: error: cannot open it: standard input is closed; name the file instead of -\r\n",
     .expected_status = 1,
     .posix_only = true,
     .args = {"--check", "-"}},
    {.name = "stdout_closed",
     .file_bytes = kTypicalFile,
     .output = Output::kClosed,
     .expected_status = 2,
     .posix_only = true},
    {.name = "stdout_full",
     .file_bytes = kTypicalFile,
     .output = Output::kDevFull,
     .expected_status = 2,
     .posix_only = true},
    {.name = "stdout_broken_pipe",
     .file_bytes = kTypicalFile,
     .output = Output::kBrokenPipe,
     .expected_status = 2,
     .stdin_left = ""},
    // Only the first line's 50 bytes are needed: no reading through the file.
    {.name = "sparse_1gib_file_without_line_end",
     .file = File::kSparse1GiB,
     .file_bytes = "S\n1\n",
     .expected_stdout = kSchool + "S\r\n" + kCollege + "\r\n" + kPrompt,
     .max_run_time = 10s,
     .max_memory_kib = 64 * 1024},
    {.name = "fifo_fed_line_by_line",
     .file = Fifo{.feed = {{"S\r\n", kSchool + "S\r\n"},
                           {"2\r\n", kSchool + "S\r\n"},
                           {"C1\r\n", kSchool + "S\r\n" + kCollege + "C1\r\n"},
                           {"1\r\nD1\r\n",
                            kSchool + "S\r\n" + kCollege + "C1\r\n" + kDepartment + "D1\r\n"},
                           {"C2\r\n", kSchool + "S\r\n" + kCollege + "C1\r\n" + kDepartment +
                                          "D1\r\n" + kCollege + "C2\r\n"},
                           {"0\r\n", kSchool + "S\r\n" + kCollege + "C1\r\n" + kDepartment +
                                         "D1\r\n" + kCollege + "C2\r\n" + kPrompt}}},
     .expected_stdout = kSchool + "S\r\n" + kCollege + "C1\r\n" + kDepartment + "D1\r\n" +
                        kCollege + "C2\r\n" + kPrompt,
     .posix_only = true},
    {.name = "fifo_short_ends_at_writer_close",
     .file = Fifo{.feed = {{"S\n2\n", kSchool + "S\r\n"}}},
     .expected_stdout = kSchool + "S\r\n" + kCollege + "\r\n" + kCollege + "\r\n" + kPrompt,
     .posix_only = true},
    {.name = "stdout_closed_after_first_line",
     .file = Fifo{.feed = {{"S\n", kSchool + "S\r\n"}, {"1\nC1\n0\n", ""}},
                  .close_output_after_first_step = true},
     .expected_stdout = kSchool + "S\r\n",
     .expected_status = 2,
     .posix_only = true},
    {.name = "file_deleted_at_pause",
     .file_bytes = kTypicalFile,
     .input = InputAfterPrompt{.at_pause = AtPause::kDelete},
     .expected_stdout = kTypicalListing + kPrompt,
     .posix_only = true},
    {.name = "file_replaced_at_pause",
     .file_bytes = kTypicalFile,
     .input = InputAfterPrompt{.at_pause = AtPause::kReplace},
     .expected_stdout = kTypicalListing + kPrompt,
     .posix_only = true},
    {.name = "stdout_full_missing_file",
     .file = File::kMissing,
     .output = Output::kDevFull,
     .expected_status = 1,
     .posix_only = true},
    {.name = "file_size_limit_fails_the_write",
     .file_bytes = "S\n1\nC\n0\n",
     .input = PipedInput{"a\nb\n"},
     .output = Output::kFileSizeLimitZero,
     .expected_status = 2,
     .stdin_left = "b\n",
     .posix_only = true,
     .without_launcher = true},
    {.name = "leased_file_is_listed_after_the_break",
     .file = File::kLeased,
     .file_bytes = kTypicalFile,
     .expected_stdout = kTypicalListing + kPrompt,
     .posix_only = true},
    {.name = "nonblocking_stdout_with_a_slow_reader",
     .file_bytes = big_file(20000),
     .output = Output::kNonBlockingSlow,
     .expected_stdout = big_listing(20000) + kPrompt,
     .posix_only = true},
    {.name = "nonblocking_stdin_line_arrives_later",
     .file_bytes = "S\n0\n",
     .input = InputAfterPrompt{.bytes = "typed\nleft\n", .non_blocking = true},
     .expected_stdout = kSchool + "S\r\n" + kPrompt,
     .stdin_left = "left\n",
     .posix_only = true},
    {.name = "stdout_appended_to_the_file",
     .file_bytes = kTypicalFile,
     .input = PipedInput{"\nleft\n"},
     .output = Output::kAppendToTheFile,
     .expected_status = 1,
     .stdin_left = "left\n",
     .expected_stderr = "orglist: zirk1.txt: standard output goes into this very file, so nothing "
                        "was written; send"
                        " the output to another file\n"},
    // With standard error in the file as well, there is nowhere left to say
    // so: a line there would change the file.
    {.name = "no_pause_with_both_streams_appended_to_the_file",
     .file_bytes = kTypicalFile,
     .input = PipedInput{"\nleft\n"},
     .output = Output::kAppendToTheFileWithErrors,
     .expected_status = 1,
     .stdin_left = "\nleft\n",
     .args = {"--no-pause"}},
    {.name = "check_with_both_streams_appended_to_the_file",
     .file_bytes = kTypicalFile,
     .input = PipedInput{"\nleft\n"},
     .output = Output::kAppendToTheFileWithErrors,
     .expected_status = 1,
     .stdin_left = "\nleft\n",
     .args = {"--check"}},
    // Once output has failed, the walk must not go on through billions of
    // lines; the pause still takes its line.
    {.name = "reader_leaves_after_two_lines_of_billions",
     .file_bytes = kBillionsOfLines,
     .input = PipedInput{"\nleft\n"},
     .output = Output::kReaderLeavesAfterTwoLines,
     .expected_stdout = kSchool + "S\r\n" + kCollege + "C\r\n",
     .expected_status = 2,
     .stdin_left = "left\n",
     .max_run_time = 10s},
    {.name = "stdout_full_with_billions_of_lines",
     .file_bytes = kBillionsOfLines,
     .input = PipedInput{"\nleft\n"},
     .output = Output::kDevFull,
     .expected_status = 2,
     .stdin_left = "left\n",
     .posix_only = true,
     .max_run_time = 10s},
    {.name = "small_stack",
     .file_bytes = kTypicalFile,
     .expected_stdout = kTypicalListing + kPrompt,
     .posix_only = true,
     .stack_limit_kib = 64,
     .without_launcher = true},
    {.name = "named_file_is_listed",
     .file_bytes = kTypicalFile,
     .expected_stdout = kTypicalListing + kPrompt,
     .file_name = "other.txt",
     .args = {"other.txt"}},
    {.name = "named_file_missing",
     .file = File::kMissing,
     .expected_stdout = "\xB5\x4C\xAA\x6B\xB6\x7D\xB1\xD2 gone.txt\r\n" + kPrompt,
     .expected_status = 1,
     .args = {"gone.txt"}},
    {.name = "no_pause",
     .file_bytes = kTypicalFile,
     .input = PipedInput{"\nleft\n"},
     .expected_stdout = kTypicalListing,
     .stdin_left = "\nleft\n",
     .args = {"--no-pause"}},
    {.name = "encoding_utf8_wherever_output_goes",
     .file_bytes = "\xB0\xEA\xA5\xDF\n1\n\xA4\xE5\xBE\xC7\xB0\x7C\n0\n",
     .expected_stdout = "學校名稱: 國立\r\n  學院名稱: 文學院\r\n",
     .args = {"--no-pause", "--encoding=utf-8"}},
    // A school's own characters (user-defined, U+E000 on) survive both ways.
    {.name = "user_defined_character_read_from_utf8_lists_as_big5",
     .file_bytes = "國立\uE000\uEEB8\n0\n",
     .expected_stdout = kSchool + "\xB0\xEA\xA5\xDF\xFA\x40\x81\x40\r\n",
     .args = {"--no-pause", "--input-encoding=utf-8"}},
    {.name = "user_defined_character_written_as_utf8",
     .file_bytes = "\xB0\xEA\xA5\xDF\xFA\x40\x81\x40\xC8\xFE\n0\n",
     .expected_stdout = "學校名稱: 國立\uE000\uEEB8\uF848\r\n",
     .args = {"--no-pause", "--encoding=utf-8"}},
    // Read as what it is, with no option: UTF-8 and UTF-16 list as the same
    // school saved in Big5 does, in Big5 where the listing is redirected,
    // from a file or from standard input.
    {.name = "utf8_file_lists_as_big5",
     .file_bytes = kTypicalUtf8,
     .expected_stdout = kTypicalListing + kPrompt},
    {.name = "utf8_file_with_a_mark_lists_as_big5",
     .file_bytes = "\xEF\xBB\xBF" + kTypicalUtf8,
     .expected_stdout = kTypicalListing + kPrompt},
    {.name = "utf16_file_lists_as_big5",
     .file_bytes = utf16le(kTypicalUtf8),
     .expected_stdout = kTypicalListing + kPrompt},
    {.name = "utf8_from_stdin_lists_as_big5",
     .input = PipedInput{kTypicalUtf8},
     .expected_stdout = kTypicalListing,
     .args = {"--no-pause", "-"}},
    {.name = "big5_from_stdin_lists_as_it_is",
     .input = PipedInput{kTypicalFile},
     .expected_stdout = kTypicalListing,
     .args = {"--no-pause", "-"}},
    // A school's own character (C6A1) reads as UTF-8 as well (U+01A1): the
    // file is Big5 all the same, and lists byte for byte.
    {.name = "big5_user_defined_character_that_is_utf8_too",
     .file_bytes = "S\xC6\xA1\n0\n",
     .expected_stdout = kSchool + "S\xC6\xA1\r\n" + kPrompt},
    // Told it is Big5, the program reads it as it always did.
    {.name = "utf8_file_read_as_big5_when_told",
     .file_bytes = "\xE5\xAD\xB8\n0\n",
     .expected_stdout = kSchool + "\xE5\xAD\xB8\r\n",
     .args = {"--no-pause", "-i", "big5"}},
    // The check reads it so too: no error of the encoding, and the summary
    // says what the file was read as.
    {.name = "check_utf8_file",
     .file_bytes = kTypicalUtf8,
     .expected_stdout = kTypicalSummary + "; read as UTF-8\r\n",
     .args = {"--check"}},
    {.name = "check_utf16_file",
     .file_bytes = utf16le(kTypicalUtf8),
     .expected_stdout = kTypicalSummary + "; read as UTF-16 LE\r\n",
     .args = {"--check"}},
    // 资 (and 讯, 学), simplified, is quoted by its code in a report written in Big5,
    // and as itself in one written in UTF-8.
    {.name = "check_simplified_character_after_the_end",
     .file_bytes = "S\n0\n资料\n",
     .expected_stdout = "zirk1.txt:3: warning: 1 line from here on is ignored: the numbers call for"
                        " no more. Remove it or raise a number\r\nzirk1.txt: 0 errors, 1 warning;"
                        " read as UTF-8\r\n",
     .args = {"--check"}},
    {.name = "check_simplified_character_quoted_by_its_code",
     .file_bytes = "资讯学系\n0\n",
     .expected_stdout = "zirk1.txt:1: error: the character U+8D44 at column 1 is not in Big5 (code"
                        " page 950); it may be a simplified character, which Big5 does not have;"
                        " the listing shows \"?\" in its place\r\n",
     .expected_status = 3,
     .args = {"--check", "--encoding=big5"},
     .stdout_prefix = true},
    {.name = "check_simplified_character_quoted_as_itself",
     .file_bytes = "资讯学系\n0\n",
     .expected_stdout = "zirk1.txt:1: error: the character \"资\" (U+8D44) at column 1 is not in"
                        " Big5 (code page 950); it may be a simplified character, which Big5 does"
                        " not have; the listing shows \"?\" in its place\r\n",
     .expected_status = 3,
     .args = {"--check", "--encoding=utf-8"},
     .stdout_prefix = true},
    {.name = "simplified_character_lists_as_a_question_mark",
     .file_bytes = "资讯学系\n0\n",
     .expected_stdout = kSchool + "???\xA8\x74\r\n",
     .args = {"--no-pause"}},
    // A Big5 file in which an editor already put "?" for lost characters.
    {.name = "check_question_marks_an_editor_left",
     .file_bytes = "S\n1\n??\xBA\xDE\xB2\x7A?\xA8\x74\n0\n",
     .expected_stdout = "zirk1.txt:3: warning: a college name holds \"?\" at column 1, where an"
                        " editor may have put it for a character it could not save. Write the"
                        " character there\r\nzirk1.txt: 0 errors, 1 warning\r\n",
     .args = {"--check"}},
    {.name = "help",
     .input = PipedInput{"\nleft\n"},
     .expected_stdout = "Usage: orglist [OPTION]... [FILE]\r\n",
     .stdin_left = "\nleft\n",
     .args = {"--help"},
     .stdout_prefix = true},
    {.name = "version",
     .expected_stdout = "orglist " ORGLIST_VERSION "\r\nLicence: MIT\r\n",
     .args = {"--version"}},
    {.name = "slash_question_mark_asks_for_help",
     .expected_stdout = "Usage: orglist [OPTION]... [FILE]\r\n",
     .windows_only = true,
     .args = {"/?"},
     .stdout_prefix = true},
    {.name = "unknown_option",
     .file_bytes = kTypicalFile,
     .input = PipedInput{"\nleft\n"},
     .expected_status = 64,
     .stdin_left = "\nleft\n",
     .expected_stderr = "orglist: an unknown option: '--bogus'; see 'orglist --help'\n",
     .args = {"--bogus"}},
    {.name = "second_file_name",
     .file_bytes = kTypicalFile,
     .expected_status = 64,
     .expected_stderr =
         "orglist: a second file name (one file at a time): 'b.txt'; see 'orglist --help'\n",
     .args = {"a.txt", "b.txt"}},
    {.name = "check_clean_file",
     .file_bytes = kTypicalFile,
     .input = PipedInput{"\nleft\n"},
     .expected_stdout = "zirk1.txt: no problems found: 1 school, 2 colleges, 2 departments\r\n",
     .stdin_left = "\nleft\n",
     .args = {"--check"}},
    {.name = "check_finds_errors",
     .file_bytes = "S\n2\nC1\n0\n",
     .expected_stdout =
         "zirk1.txt:2: error: line 2 says 2 colleges, but only 1 college follows; write 1\r\n"
         "zirk1.txt: 1 error, 0 warnings; the listing would not show what the file means\r\n",
     .expected_status = 3,
     .args = {"--check"}},
    {.name = "check_note_after_the_last_department_is_a_warning",
     .file_bytes = kTypicalFile + "note\r\n",
     .expected_stdout = "zirk1.txt:8: warning: 1 name follows the last department, from line 9 on,"
                        " and is not listed; if it is a department, write 1 here\r\n"
                        "zirk1.txt: 0 errors, 1 warning\r\n",
     .args = {"--check"}},
    {.name = "check_count_off_before_names_that_start_with_digits",
     .file_bytes = "S\n3\nArts\n2\nD1\nD2\nD3\nTech\n4\n5G Comms\n3D Print\nAI\nRobots\n"
                   "Law\n2\nL1\nL2\n",
     .expected_stdout = "zirk1.txt:4: error: line 4 says 2 departments, but 3 department names"
                        " follow; write 3\r\n" +
                        kOneErrorSummary,
     .expected_status = 3,
     .args = {"--check"}},
    {.name = "check_count_off_after_names_that_start_with_digits",
     .file_bytes = "S\n3\nTech\n4\n5G Comms\n3D Print\nAI\nRobots\nArts\n2\nD1\nD2\nD3\n"
                   "Law\n2\nL1\nL2\n",
     .expected_stdout = "zirk1.txt:10: error: line 10 says 2 departments, but 3 department names"
                        " follow; write 3\r\n" +
                        kOneErrorSummary,
     .expected_status = 3,
     .args = {"--check"}},
    {.name = "check_count_off_among_5000_colleges",
     .file_bytes = many_colleges(5000, 3),
     .expected_stdout = "zirk1.txt:12: error: line 12 says 2 departments, but 3 department names"
                        " follow; write 3\r\n" +
                        kOneErrorSummary,
     .expected_status = 3,
     .args = {"--check"}},
    {.name = "check_shows_the_first_50_findings_by_line",
     .file_bytes = "S\n2\nC\n60\n" + std::string(60, '\n'),
     .expected_stdout = "zirk1.txt:2: error: line 2 says 2 colleges, but only 1 college follows;"
                        " write 1\r\nzirk1.txt:5: warning: a department name is empty;",
     .expected_status = 3,
     .args = {"--check"},
     .stdout_prefix = true},
    {.name = "check_with_stdout_onto_the_file",
     .file_bytes = kTypicalFile,
     .output = Output::kAppendToTheFile,
     .expected_status = 1,
     .expected_stderr =
         "zirk1.txt: error: cannot open it: standard output goes into this very file; send the"
         " output to another file\n",
     .args = {"--check"}},
    // What the listing never reads is not reported, whatever it holds: a
    // line past the end, the rest of a line cut at 49 bytes.
    {.name = "check_utf8_byte_after_the_end",
     .file_bytes = "A\n0\n\xFF\n",
     .expected_stdout = "zirk1.txt:3: warning: 1 line from here on is ignored: the numbers call "
                        "for no more. Remove it or raise a number\r\nzirk1.txt: 0 errors, 1 "
                        "warning; read as UTF-8\r\n",
     .args = {"--check", "-i", "utf-8"}},
    {.name = "check_utf8_megabyte_of_0xff_after_a_cut",
     .file_bytes = "S\n1\n" + std::string(49, 'A') + std::string(1 << 20, '\xFF') + "\n0\n",
     .expected_stdout =
         "zirk1.txt:3: error: a college name of 1048625 bytes is over the limit of 49 bytes (24 "
         "Chinese characters); the listing would cut it to 49 bytes and list every later name "
         "empty. Shorten it\r\nzirk1.txt: 1 error, 0 warnings; the listing would not show what "
         "the file means; read as UTF-8\r\n",
     .expected_status = 3,
     .args = {"--check", "-i", "utf-8"}},
    {.name = "pause_gives_back_the_50th_byte_of_a_file",
     .file_bytes = "S\n0\n",
     .input = SeekableInput{std::string(49, 'k') + "xyz\nnext\n"},
     .expected_stdout = kSchool + "S\r\n" + kPrompt,
     .stdin_left = "xyz\nnext\n"},
    // --format: UTF-8 on standard output, whatever it is, no prompt, no
    // wait; a failure is said on standard error, never in the data.
    {.name = "format_json",
     .file_bytes = kTypicalFile,
     .input = PipedInput{"\nleft\n"},
     .expected_stdout = kTypicalJson,
     .stdin_left = "\nleft\n",
     .args = {"--format=json"}},
    {.name = "format_csv",
     .file_bytes = kTypicalFile,
     .input = PipedInput{"\nleft\n"},
     .expected_stdout = "\xEF\xBB\xBFSchool,College,Department\r\n"
                        "國立範例大學,文學院,中文學系\r\n國立範例大學,文學院,歷史學系\r\n"
                        "國立範例大學,理學院,\r\n",
     .stdin_left = "\nleft\n",
     .args = {"--format", "csv"}},
    {.name = "format_svg",
     .file_bytes = kTypicalFile,
     .expected_stdout = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=",
     .args = {"--format=svg"},
     .stdout_prefix = true},
    {.name = "format_json_read_as_utf8",
     .file_bytes = "\xEF\xBB\xBF國立範例大學\r\n2\r\n文學院\r\n2\r\n中文學系\r\n歷史學系\r\n"
                   "理學院\r\n0\r\n",
     .expected_stdout = kTypicalJson,
     .args = {"--format=json", "-i", "utf-8"}},
    // A file with mistakes: written as the listing reads it, which may not be
    // what it means, and said so; the output is whole, so the run succeeds.
    {.name = "format_of_a_file_with_mistakes",
     .file_bytes = "S\n2\nC\n1\nD1\nD2\nC2\n0\n",
     .expected_stdout = "{\n  \"school\": \"S\",\n",
     .expected_stderr = "orglist: warning: zirk1.txt has 1 mistake, and the output shows it as the "
                        "listing reads it; see it with: orglist --check zirk1.txt\n",
     .args = {"--format=json"},
     .stdout_prefix = true},
    {.name = "format_svg_too_large",
     .file_bytes = big_file(9999),
     .input = PipedInput{"\nleft\n"},
     .expected_status = 4,
     .stdin_left = "\nleft\n",
     .expected_stderr = "orglist: zirk1.txt: more than 10000 names, too many for a chart; nothing"
                        " was written. --format=csv and --format=json take any number\n",
     .args = {"--format=svg"}},
    {.name = "format_cannot_open",
     .file = File::kMissing,
     .input = PipedInput{"\nleft\n"},
     .expected_status = 1,
     .stdin_left = "\nleft\n",
     .expected_stderr =
         "orglist: cannot open zirk1.txt: no such file; check the name and the folder\n",
     .args = {"--format=csv"}},
    {.name = "format_with_stdout_onto_the_file",
     .file_bytes = kTypicalFile,
     .output = Output::kAppendToTheFile,
     .expected_status = 1,
     .expected_stderr = "orglist: cannot open zirk1.txt: standard output goes into this very file; "
                        "send the output to another file\n",
     .args = {"--format=json"}},
    {.name = "format_json_stdout_full_with_billions_of_lines",
     .file_bytes = kBillionsOfLines,
     .output = Output::kDevFull,
     .expected_status = 2,
     .posix_only = true,
     .args = {"--format=json"},
     .max_run_time = 10s},
    {.name = "format_csv_broken_pipe",
     .file_bytes = kBillionsOfLines,
     .output = Output::kBrokenPipe,
     .expected_status = 2,
     .args = {"--format=csv"},
     .max_run_time = 10s},
    {.name = "format_with_check",
     .file_bytes = kTypicalFile,
     .expected_status = 64,
     .expected_stderr =
         "orglist: an option that does not go with --format: '--check'; see 'orglist --help'\n",
     .args = {"--check", "--format=json"}},
};

// The help's first line in Chinese, in UTF-8 and in Big5.
const std::string kUsageChinese = "用法：orglist [選項]... [檔案]\r\n";
const std::string kUsageChineseBig5 =
    "\xA5\xCE\xAA\x6B\xA1\x47orglist [\xBF\xEF\xB6\xB5]... [\xC0\xC9\xAE\xD7]\r\n";
const std::string kUnknownOptionChinese =
    "orglist: 無法辨識的選項：「--bogus」；請執行 orglist --help 查看用法\n";
// The same in Big5.
const std::string kUnknownOptionChineseBig5 =
    "orglist: "
    "\xB5\x4C\xAA\x6B\xBF\xEB\xC3\xD1\xAA\xBA\xBF\xEF\xB6\xB5\xA1\x47\xA1\x75--"
    "bogus\xA1\x76\xA1\x46\xBD\xD0\xB0\xF5\xA6\xE6 orglist --help "
    "\xAC\x64\xAC\xDD\xA5\xCE\xAA\x6B\n";

// Away from a terminal, messages are written in the character set of the
// locale; the listing, its line for a file that cannot be opened and its
// prompt stay the Big5 bytes they always were. A Windows program without a
// console follows the ANSI code page, which the emulation layer makes 1252
// here: that holds no Chinese, so Big5 goes out as it is.
const Case kLocaleCases[] = {
    {.name = "help_follows_a_utf8_locale",
     .expected_stdout = kUsageChinese,
     .posix_only = true,
     .args = {"--help"},
     .stdout_prefix = true,
     .locale = {"LANG=zh_TW.UTF-8"}},
    {.name = "help_follows_a_big5_locale",
     .expected_stdout = kUsageChineseBig5,
     .args = {"--help"},
     .stdout_prefix = true,
     .locale = {"LANG=zh_TW.Big5"}},
    {.name = "help_in_big5_as_asked",
     .expected_stdout = kUsageChineseBig5,
     .args = {"--encoding=big5", "--help"},
     .stdout_prefix = true,
     .locale = {"LANG=zh_TW.UTF-8"}},
    {.name = "help_in_utf8_as_asked",
     .expected_stdout = kUsageChinese,
     .args = {"--encoding=utf-8", "--help"},
     .stdout_prefix = true,
     .locale = {"LANG=zh_TW.Big5"}},
    {.name = "check_report_follows_a_utf8_locale",
     .file_bytes = "S\n1\nC\n0\n",
     .expected_stdout = "zirk1.txt: 沒有發現問題：1 所學校、1 個學院、0 個學系\r\n",
     .posix_only = true,
     .args = {"--check"},
     .locale = {"LANG=zh_TW.UTF-8"}},
    // Data the report quotes is converted with it: 學 in Big5 after a count.
    {.name = "check_quote_follows_a_utf8_locale",
     .file_bytes = "S\n0 \xBE\xC7\n",
     .posix_only = true,
     .args = {"--check"},
     .locale = {"LANG=C.UTF-8"},
     .stdout_holds = "\" 學\""},
    {.name = "check_quote_stays_big5_in_the_c_locale",
     .file_bytes = "S\n0 \xBE\xC7\n",
     .args = {"--check"},
     .locale = {"LANG=C"},
     .stdout_holds = "\" \xBE\xC7\""},
    {.name = "listing_stays_big5_in_a_utf8_locale",
     .file_bytes = kTypicalFile,
     .expected_stdout = kTypicalListing + kPrompt,
     .locale = {"LANG=zh_TW.UTF-8"}},
    {.name = "cannot_open_line_stays_big5_in_a_utf8_locale",
     .file = File::kMissing,
     .expected_stdout = kCannotOpen + kPrompt,
     .expected_status = 1,
     .locale = {"LANG=zh_TW.UTF-8"}},
    {.name = "usage_error_follows_a_utf8_locale",
     .expected_status = 64,
     .posix_only = true,
     .expected_stderr = kUnknownOptionChinese,
     .args = {"--bogus"},
     .locale = {"LANG=zh_TW.UTF-8"}},
    // Standard error carries messages in a listing run too.
    {.name = "stdout_onto_the_file_said_in_a_utf8_locale",
     .file_bytes = kTypicalFile,
     .input = PipedInput{""},
     .output = Output::kAppendToTheFile,
     .expected_status = 1,
     .posix_only = true,
     .expected_stderr = "orglist: zirk1.txt：標準輸出就是這個檔案本身，所以什麼也沒有寫出；"
                        "請把輸出導向其他檔案\n",
     .locale = {"LANG=zh_TW.UTF-8"}},
    // LANGUAGE counts unless the locale is C or POSIX itself.
    {.name = "language_list_counts_in_c_utf8",
     .expected_status = 64,
     .posix_only = true,
     .expected_stderr = kUnknownOptionChinese,
     .args = {"--bogus"},
     .locale = {"LANGUAGE=zh_TW", "LANG=C.UTF-8"}},
    {.name = "language_list_counts_in_c_utf8_without_a_console",
     .expected_status = 64,
     .windows_only = true,
     .expected_stderr = kUnknownOptionChineseBig5,
     .args = {"--bogus"},
     .locale = {"LANGUAGE=zh_TW", "LANG=C.UTF-8"}},
    {.name = "language_list_ignored_in_c",
     .expected_status = 64,
     .expected_stderr = "orglist: an unknown option: '--bogus'; see 'orglist --help'\n",
     .args = {"--bogus"},
     .locale = {"LANGUAGE=zh_TW", "LANG=C"}},
};

// Why zirk1.txt cannot be opened. Each reason makes two rows: the listing
// writes the Big5 message and the prompt, and the check says the reason.
struct CannotOpen {
  const char* name;
  File file;
  const char* reason;  // as the check words it
  bool as_other_user = false;
  bool posix_only = false;
  bool windows_only = false;
  // The Windows program finds a read-only file system as access denied, so
  // its check names another reason.
  bool check_posix_only = false;
  const char* windows_reason = nullptr;  // where the Windows program words it otherwise
};

const CannotOpen kCannotOpenReasons[] = {
    {.name = "missing",
     .file = File::kMissing,
     .reason = "no such file; check the name and the folder"},
    {.name = "directory",
     .file = File::kDirectory,
     .reason = "a folder, a device or a pipe, not a file; name the organisation file itself"},
    {.name = "dangling_link",
     .file = File::kDanglingLink,
     .reason = "no such file; check the name and the folder",
     .posix_only = true},
    {.name = "link_loop",
     .file = File::kLinkLoop,
     .reason = "symbolic links lead round to themselves here; name the file itself, or mend the "
               "links",
     .posix_only = true},
    {.name = "read_only_file",
     .file = File::kReadOnly,
     .reason = "the file is read-only; it must be writable, though it is never changed. Make it "
               "writable with: chmod u+w zirk1.txt",
     .windows_reason = "the file is read-only; it must be writable, though it is never changed. "
                       "Clear \"Read-only\" in the file's Properties"},
    {.name = "read_only_file_other_user",
     .file = File::kReadOnly,
     .reason = "the file is read-only; it must be writable, though it is never changed. Make it "
               "writable with: chmod u+w zirk1.txt",
     .as_other_user = true,
     .posix_only = true},
    {.name = "no_write_permission",
     .file = File::kNotWritable,
     .reason = "permission denied: this user must be able to read and write it; ask whoever manages"
               " the file for that",
     .as_other_user = true,
     .posix_only = true},
    {.name = "read_only_filesystem",
     .file = File::kOnReadOnlyFilesystem,
     .reason = "the file is on a read-only disk; copy it to a folder that can be written to, and"
               " name the copy",
     .check_posix_only = true},
    {.name = "held_elsewhere_without_sharing",
     .file = File::kHeldElsewhere,
     .reason = "another program is using the file; close it in that program and try again",
     .windows_only = true},
};

// A school of one college whose departments are ASCII up to byte `at`,
// where the first characters above ASCII stand: 並 four times, in UTF-8
// (E4 B8 A6 each), which is Big5 as well; then 國立山海大學, which is UTF-8
// only, and `more` ASCII departments. The count of departments has five
// digits, so that it takes the same room whatever it is.
struct LateChinese {
  std::string ascii;  // the file up to `at`
  std::string file;
  std::string listing;  // what the listing shows, read as UTF-8
};
LateChinese late_chinese(std::size_t at, int more = 0) {
  std::vector<std::string> names;
  std::size_t size = std::string("S\n1\nC\n00000\n").size();
  while (size + 20 < at) {
    // Nine digits, the first one made a letter.
    names.push_back(std::to_string(100'000'000 + names.size()));
    names.back()[0] = 'D';
    size += 10;
  }
  names.push_back(std::string(at - size - 1, 'x'));
  const std::size_t ascii_names = names.size();
  names.push_back("\xE4\xB8\xA6\xE4\xB8\xA6\xE4\xB8\xA6\xE4\xB8\xA6");
  names.push_back("\xE5\x9C\x8B\xE7\xAB\x8B\xE5\xB1\xB1\xE6\xB5\xB7\xE5\xA4\xA7\xE5\xAD\xB8");
  for (int i = 0; i < more; ++i) {
    names.push_back(std::to_string(100'000'000 + i));
    names.back()[0] = 'E';
  }
  const std::string count = std::to_string(100'000 + names.size()).substr(1);
  LateChinese late;
  late.file = "S\n1\nC\n" + count + "\n";
  late.listing = kSchool + "S\r\n" + kCollege + "C\r\n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i == ascii_names) late.ascii = late.file;
    late.file += names[i] + "\n";
    std::string shown = names[i];
    if (i == ascii_names) shown = "\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3";  // 並並並並
    if (i == ascii_names + 1) shown = kGuoLiShanHai;
    late.listing += kDepartment + shown + "\r\n";
  }
  return late;
}

// UTF-8 whose first characters above ASCII are Big5 as well, near a boundary
// of 64 KiB: -i auto reads it as UTF-8, from a file or from a pipe, and the
// check says so.
std::vector<Case> late_chinese_cases() {
  std::vector<Case> cases;
  std::vector<std::size_t> starts;
  for (std::size_t k = 1; k <= 12; ++k) starts.push_back(65536 - k);
  for (std::size_t k = 0; k <= 6; ++k) starts.push_back(65536 + k);
  starts.push_back(131072 - 6);
  starts.push_back(131072 + 6);
  for (const std::size_t at : starts) {
    const LateChinese late = late_chinese(at);
    const std::string name = "auto_first_chinese_at_" + std::to_string(at);
    cases.push_back({.name = name,
                     .file_bytes = late.file,
                     .expected_stdout = late.listing,
                     .args = {"--no-pause", "-i", "auto"}});
    const std::size_t departments = std::count(late.file.begin(), late.file.end(), '\n') - 4;
    cases.push_back({.name = "check_" + name,
                     .file_bytes = late.file,
                     .expected_stdout = "zirk1.txt: no problems found: 1 school, 1 college, " +
                                        std::to_string(departments) +
                                        " departments; read as UTF-8\r\n",
                     .args = {"--check", "-i", "auto"}});
  }
  // From a FIFO: the ASCII lines are listed as they come; the four 並 alone
  // decide nothing; once 64 KiB have come from the first of them, the rest
  // is listed as UTF-8 without waiting for the end.
  for (const std::size_t at : {std::size_t{65536 - 6}, std::size_t{65536 + 6}}) {
    const LateChinese late = late_chinese(at, 7000);
    const std::size_t first_high = late.ascii.size();
    const std::size_t chinese_line = late.file.find('\n', first_high) + 1;
    // The listing up to the line of the four 並, which is not yet listed.
    const std::string before = late.listing.substr(0, late.listing.find("\xA8\xC3"));
    const std::string ascii_listing = before.substr(0, before.rfind('\n') + 1);
    cases.push_back(
        {.name = "auto_fifo_first_chinese_at_" + std::to_string(at),
         .file = Fifo{.feed = {{late.ascii, ascii_listing},
                               {late.file.substr(first_high, chinese_line - first_high),
                                ascii_listing, true},
                               {late.file.substr(chinese_line), late.listing + kPrompt}}},
         .expected_stdout = late.listing + kPrompt,
         .posix_only = true,
         .args = {"-i", "auto"},
         .max_run_time = 30s});
  }
  return cases;
}

std::vector<Case> all_cases() {
  std::vector<Case> cases(std::begin(kCases), std::end(kCases));
  cases.insert(cases.end(), std::begin(kLocaleCases), std::end(kLocaleCases));
  const std::vector<Case> late = late_chinese_cases();
  cases.insert(cases.end(), late.begin(), late.end());
  for (const CannotOpen& why : kCannotOpenReasons) {
    cases.push_back({.name = std::string("list_cannot_open_") + why.name,
                     .file = why.file,
                     .file_bytes = kTypicalFile,
                     .expected_stdout = kCannotOpen + kPrompt,
                     .expected_status = 1,
                     .as_other_user = why.as_other_user,
                     .posix_only = why.posix_only,
                     .windows_only = why.windows_only});
    cases.push_back({.name = std::string("check_cannot_open_") + why.name,
                     .file = why.file,
                     .file_bytes = kTypicalFile,
                     .expected_stdout = std::string("zirk1.txt: error: cannot open it: ") +
                                        (orglist::testing::windows_target() && why.windows_reason
                                             ? why.windows_reason
                                             : why.reason) +
                                        "\r\n",
                     .expected_status = 1,
                     .as_other_user = why.as_other_user,
                     .posix_only = why.posix_only || why.check_posix_only,
                     .windows_only = why.windows_only,
                     .args = {"--check"}});
  }
  return cases;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The state of "zirk1.txt" that a run must leave as it found it.
struct FileSnapshot {
  bool exists = false;
  ino_t inode = 0;
  mode_t mode = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};     // changes with any write, even one that restores the mtime
  std::string content;  // for files small enough to compare whole

  bool operator==(const FileSnapshot& o) const {
    auto same = [](const timespec& a, const timespec& b) {
      return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return exists == o.exists && inode == o.inode && mode == o.mode && size == o.size &&
           same(mtime, o.mtime) && same(ctime, o.ctime) && content == o.content;
  }
};

FileSnapshot snapshot(const fs::path& path) {
  FileSnapshot s;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.inode = st.st_ino;
  s.mode = st.st_mode;
  s.size = st.st_size;
  s.mtime = st.st_mtim;
  s.ctime = st.st_ctim;
  if (S_ISREG(st.st_mode) && st.st_size <= (1 << 20)) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    s.content = bytes.str();
  }
  return s;
}

bool is_root() { return ::geteuid() == 0; }
using orglist::testing::launcher_words;
using orglist::testing::windows_target;

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) std::abort();
    read = fds[0];
    write = fds[1];
  }
};

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A second descriptor for what `fd` refers to, closed at exec like the first.
int duplicate(int fd) { return fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1; }

void write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    ASSERT_GT(n, 0) << std::strerror(errno);
    done += static_cast<std::size_t>(n);
  }
}

// Reads what is in `fd` now, waiting at most `timeout` for it; false at EOF.
bool read_available(int fd, std::string& into, std::chrono::milliseconds timeout) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return true;
  char buffer[65536];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n <= 0) return false;
  into.append(buffer, static_cast<std::size_t>(n));
  return true;
}

// Everything from `fd` up to its end, from where it stands.
std::string read_to_end(int fd) {
  std::string bytes;
  while (read_available(fd, bytes, 1000ms)) {
  }
  return bytes;
}

// The peak a run reports counts its time between fork and exec, when it is
// still a copy of this test program; built with AddressSanitizer, that copy
// alone is larger than any bound the program itself must keep.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kTestsAreSanitized = true;
#else
constexpr bool kTestsAreSanitized = false;
#endif

// How long a run may take before it counts as hung: only a guard.
constexpr auto kRunLimit = orglist::testing::kHangGuard;

// Waits for `pid` to end, killing it at `deadline`; returns its wait status
// and, if asked, its resource usage.
int wait_for_end(pid_t pid, std::chrono::steady_clock::time_point deadline,
                 rusage* usage = nullptr) {
  int status = 0;
  rusage ignored;
  while (::wait4(pid, &status, WNOHANG, usage != nullptr ? usage : &ignored) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "a run did not end in time";
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  return status;
}

// How a process is started: its command line, its standard streams and the
// limits and user it runs under.
struct Launch {
  std::vector<std::string> words;
  int in = -1;   // -1: closed
  int out = -1;  // -1: closed
  int err = -1;  // -1: the test's own
  long stack_limit_kib = 0;
  bool no_file_size = false;
  long cpu_limit_seconds = 0;  // the processor time it may take, if limited
  bool as_other_user = false;
  std::vector<std::string> locale{};  // settings in place of the test's own, if any
};

// The standard streams of a run: the ends handed to the program, closed here
// once it has them, and the test's own ends. -1 where there is none.
struct Streams {
  int program_in = -1;   // -1: closed
  int program_out = -1;  // -1: closed
  int program_err = -1;  // -1: the test's own
  int stdin_writer = -1;
  int stdin_reader = -1;   // what the run left of standard input is read here
  int stdout_reader = -1;  // a pipe's reading end
  int stdout_writer = -1;  // a second writing end, to see when the pipe is full
  int stdout_file = -1;    // a file standing for standard output, read after the run
  int stderr_file = -1;

  void hand_over() {
    close_fd(program_in);
    close_fd(program_out);
    close_fd(program_err);
  }
  void close_all() {
    hand_over();
    for (int* fd : {&stdin_writer, &stdin_reader, &stdout_reader, &stdout_writer, &stdout_file,
                    &stderr_file}) {
      close_fd(*fd);
    }
  }
};

class EndToEndTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const char* program = std::getenv("ORGLIST_PROGRAM");
    ASSERT_NE(program, nullptr) << "ORGLIST_PROGRAM is not set";
    program_ = fs::absolute(program);
    char folder[] = "/tmp/orglist-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    dir_ = folder;
    fs::permissions(dir_, fs::perms::all, fs::perm_options::replace);
    char aside[] = "/tmp/orglist-e2e-aside-XXXXXX";
    ASSERT_NE(::mkdtemp(aside), nullptr);
    aside_ = aside;
  }
  void TearDown() override {
    // A step that failed half-way may leave its processes behind.
    for (pid_t* pid : {&pid_, &lease_holder_}) {
      if (*pid <= 0) continue;
      ::kill(*pid, SIGKILL);
      int ignored;
      ::waitpid(std::exchange(*pid, -1), &ignored, 0);
    }
    if (holder_) holder_->wait();
    streams_.close_all();
    close_fd(lease_run_);
    close_fd(lease_broken_);
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
    if (!aside_.empty()) fs::remove_all(aside_, ignored);
  }

  // Step 1: the file, the streams and the processes beside the run, as the
  // case asks; skips the case where it cannot be made.
  void prepare(const Case& c) {
    if (c.posix_only && windows_target()) GTEST_SKIP() << "POSIX only";
    if (c.windows_only && !windows_target()) GTEST_SKIP() << "Windows only";
    if (c.as_other_user && !is_root()) GTEST_SKIP() << "needs root to run as another user";
    if (c.without_launcher && !launcher_words().empty()) GTEST_SKIP() << "not through a launcher";
    file_ = dir_ / c.file_name;
    make_file(c);
    if (IsSkipped() || HasFatalFailure()) return;
    before_ = snapshot(file_);
    hold_file(c);
    if (IsSkipped() || HasFatalFailure()) return;
    prepare_input(c.input);
    prepare_output(c);
  }

  // Step 2: starts the program, feeds it its input, acts at the pause and
  // reads standard output until it ends or the run is out of time.
  void drive(const Case& c) {
    deadline_ = std::chrono::steady_clock::now() + kRunLimit;
    pid_ = spawn(launch_for(c));
    streams_.hand_over();
    if (lease_holder_ > 0) {
      EXPECT_EQ(::write(lease_run_, &pid_, sizeof pid_), static_cast<ssize_t>(sizeof pid_));
      close_fd(lease_run_);
    }
    if (const auto* piped = std::get_if<PipedInput>(&c.input)) {
      write_all(streams_.stdin_writer, piped->bytes);
      close_fd(streams_.stdin_writer);
    }
    if (const auto* fifo = std::get_if<Fifo>(&c.file)) feed_fifo(*fifo);
    // A slow reader: nothing is read until the pipe is full and the run
    // waits for room in it.
    if (c.output == Output::kNonBlockingSlow) wait_until_output_is_full();
    read_stdout(c);
  }

  // Step 3: waits for the end of the run and checks all it left: its status,
  // standard output and error, what is left of standard input, the time and
  // memory it took and the file.
  void collect(const Case& c) {
    rusage usage{};
    const int status = wait_for_end(std::exchange(pid_, -1), deadline_, &usage);
    const auto cpu_time =
        std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    close_fd(streams_.stdin_writer);
    release_file();
    expect_output(c);
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), c.expected_status);
    } else {
      ADD_FAILURE() << "ended by signal " << WTERMSIG(status)
                    << (WTERMSIG(status) == SIGXCPU ? ": it took all its processor time" : "");
    }
    if (c.stdin_left) expect_stdin_left(*c.stdin_left, c.input);
    if (c.max_run_time) {
      EXPECT_LT(cpu_time, *c.max_run_time)
          << std::chrono::duration_cast<std::chrono::milliseconds>(cpu_time).count()
          << " ms on the processor";
    }
    if (c.max_memory_kib > 0 && launcher_words().empty() && !kTestsAreSanitized) {
      EXPECT_LT(usage.ru_maxrss, c.max_memory_kib) << "KiB at peak";
    }
    expect_file_unchanged(c);
  }

  void make_file(const Case& c) {
    if (std::holds_alternative<Fifo>(c.file)) {
      ASSERT_EQ(::mkfifo(file_.c_str(), 0644), 0) << std::strerror(errno);
      return;
    }
    const File kind = std::get<File>(c.file);
    switch (kind) {
      case File::kMissing:
        break;
      case File::kDirectory:
        fs::create_directory(file_);
        break;
      case File::kDanglingLink:
        fs::create_symlink(dir_ / "nowhere.txt", file_);
        break;
      case File::kLinkLoop:
        fs::create_symlink(dir_ / "back.txt", file_);
        fs::create_symlink(file_, dir_ / "back.txt");
        break;
      case File::kRegular:
      case File::kReadOnly:
      case File::kNotWritable:
      case File::kOnReadOnlyFilesystem:
      case File::kSparse1GiB:
      case File::kHeldElsewhere:
      case File::kHeldAgainstDeletion:
      case File::kLeased: {
        std::ofstream(file_, std::ios::binary) << c.file_bytes;
        if (kind == File::kSparse1GiB) {
          ASSERT_EQ(::truncate(file_.c_str(), off_t{1} << 30), 0);
        }
        ::chmod(file_.c_str(), kind == File::kReadOnly ? 0444 : 0644);
        // An mtime in the past, so that a write during the run would show.
        const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ::utimensat(AT_FDCWD, file_.c_str(), times, 0);
        if (kind == File::kOnReadOnlyFilesystem) mount_read_only();
        break;
      }
    }
  }

  // Starts the process that holds the file beside the run, if the case has one.
  void hold_file(const Case& c) {
    const File* kind = std::get_if<File>(&c.file);
    if (kind != nullptr && (*kind == File::kHeldElsewhere || *kind == File::kHeldAgainstDeletion)) {
      holder_.emplace(start_helper(*kind == File::kHeldElsewhere ? "hold" : "share"));
      ASSERT_EQ(holder_->read_line(), "held\n") << "the helper could not hold the file";
    }
    if (kind != nullptr && *kind == File::kLeased) {
      lease_holder_ = hold_lease(file_);
      if (lease_holder_ < 0) GTEST_SKIP() << "no lease can be taken here";
    }
  }

  // Lets go of the file and checks that the process holding it did its part.
  void release_file() {
    if (holder_) {
      write_all(holder_->in, "\n");
      EXPECT_EQ(holder_->wait(), 0);
      holder_.reset();
    }
    if (lease_holder_ > 0) {
      // The holder tells of the break as it comes, before it lets go and so
      // before the run can have gone on: by now it has, if it ever will.
      pollfd p{lease_broken_, POLLIN, 0};
      char told = 0;
      const bool broken =
          ::poll(&p, 1, 0) == 1 && ::read(lease_broken_, &told, 1) == 1 && told == 'b';
      if (!broken) ::kill(lease_holder_, SIGKILL);
      const int holder_status = wait_for_end(std::exchange(lease_holder_, -1), deadline_);
      EXPECT_TRUE(broken && WIFEXITED(holder_status) && WEXITSTATUS(holder_status) == 0)
          << "the lease was never broken";
      close_fd(lease_broken_);
    }
  }

  void prepare_input(const Input& input) {
    Streams& s = streams_;
    if (const auto* file = std::get_if<SeekableInput>(&input)) {
      s.stdin_reader = file_aside("stdin", file->bytes, O_RDONLY);
      s.program_in = duplicate(s.stdin_reader);
      return;
    }
    if (std::holds_alternative<ClosedInput>(input)) return;
    Pipe in;
    s.stdin_reader = in.read;
    s.stdin_writer = in.write;
    s.program_in = duplicate(in.read);
    const auto* after_prompt = std::get_if<InputAfterPrompt>(&input);
    if (after_prompt != nullptr && after_prompt->non_blocking) {
      ::fcntl(s.program_in, F_SETFL, O_NONBLOCK);
    }
  }

  void prepare_output(const Case& c) {
    Streams& s = streams_;
    switch (c.output) {
      case Output::kPipe:
      case Output::kBrokenPipe:
      case Output::kReaderLeavesAfterTwoLines:
      case Output::kNonBlockingSlow: {
        Pipe out;
        s.program_out = out.write;
        s.stdout_reader = out.read;
        if (c.output == Output::kBrokenPipe) close_fd(s.stdout_reader);
        if (c.output == Output::kNonBlockingSlow) {
          ::fcntl(s.program_out, F_SETFL, O_NONBLOCK);
          s.stdout_writer = duplicate(out.write);
        }
        break;
      }
      case Output::kClosed:
        break;
      case Output::kDevFull:
        s.program_out = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        break;
      case Output::kFileSizeLimitZero:
        s.stdout_file = file_aside("stdout", "", O_RDWR);
        s.program_out = duplicate(s.stdout_file);
        break;
      case Output::kAppendToTheFile:
      case Output::kAppendToTheFileWithErrors:
        s.program_out = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (c.output == Output::kAppendToTheFileWithErrors) {
          s.program_err = duplicate(s.program_out);
        }
        break;
    }
    if (c.expected_stderr) {
      ASSERT_LT(s.program_err, 0) << "standard error cannot go to the file and be captured too";
      s.stderr_file = file_aside("stderr", "", O_RDWR);
      s.program_err = duplicate(s.stderr_file);
    }
  }

  Launch launch_for(const Case& c) {
    Launch launch{.words = launcher_words(),
                  .in = streams_.program_in,
                  .out = streams_.program_out,
                  .err = streams_.program_err,
                  .stack_limit_kib = c.stack_limit_kib,
                  .no_file_size = c.output == Output::kFileSizeLimitZero,
                  .cpu_limit_seconds = c.max_run_time ? c.max_run_time->count() : 0,
                  .as_other_user = c.as_other_user,
                  .locale = c.locale.empty() ? std::vector<std::string>{"LANG=C.UTF-8"} : c.locale};
    launch.words.push_back(program_for(c));
    launch.words.insert(launch.words.end(), c.args.begin(), c.args.end());
    return launch;
  }

  // Where the program runs from: a copy in the temporary folder when it runs
  // as another user, who may not reach the build folder.
  std::string program_for(const Case& c) {
    if (!c.as_other_user) return program_.string();
    const fs::path copy = dir_ / program_.filename();
    fs::copy_file(program_, copy);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                              fs::perms::group_read | fs::perms::others_read);
    return copy.string();
  }

  // Starts a process in the temporary folder as `launch` says.
  pid_t spawn(Launch launch) {
    std::vector<char*> argv;
    for (std::string& w : launch.words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (::chdir(dir_.c_str()) != 0) ::_exit(126);
    ::signal(SIGPIPE, SIG_DFL);
    if (launch.in >= 0) ::dup2(launch.in, 0);
    if (launch.out >= 0) ::dup2(launch.out, 1);
    if (launch.err >= 0) ::dup2(launch.err, 2);
    if (launch.in < 0) ::close(0);
    if (launch.out < 0) ::close(1);
    if (launch.stack_limit_kib > 0) {
      const rlimit stack{static_cast<rlim_t>(launch.stack_limit_kib) * 1024,
                         static_cast<rlim_t>(launch.stack_limit_kib) * 1024};
      if (::setrlimit(RLIMIT_STACK, &stack) != 0) ::_exit(124);
    }
    if (launch.no_file_size) {
      const rlimit none{0, 0};
      if (::setrlimit(RLIMIT_FSIZE, &none) != 0) ::_exit(124);
    }
    if (launch.cpu_limit_seconds > 0) {
      // SIGXCPU at the limit, SIGKILL a second later.
      const rlimit cpu{static_cast<rlim_t>(launch.cpu_limit_seconds),
                       static_cast<rlim_t>(launch.cpu_limit_seconds) + 1};
      if (::setrlimit(RLIMIT_CPU, &cpu) != 0) ::_exit(124);
    }
    if (!launch.locale.empty()) {
      for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG"}) {
        ::unsetenv(name);
      }
      for (const std::string& setting : launch.locale) {
        const std::size_t eq = setting.find('=');
        ::setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
      }
    }
    if (launch.as_other_user) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
        ::_exit(125);
      }
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }

  // A second process that acts on zirk1.txt beside the program.
  struct Helper {
    pid_t pid = -1;
    int in = -1;
    int out = -1;

    std::string read_line() {
      std::string line;
      const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
      while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline &&
             read_available(out, line, 100ms)) {
      }
      return line;
    }
    int wait() {
      close_fd(in);
      close_fd(out);
      const int status = wait_for_end(pid, std::chrono::steady_clock::now() + kRunLimit);
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
  };

  Helper start_helper(const char* action) {
    const char* helper = std::getenv("ORGLIST_HELPER");
    if (helper == nullptr) ADD_FAILURE() << "ORGLIST_HELPER is not set";
    Pipe in;
    Pipe out;
    Launch launch{.words = launcher_words(), .in = in.read, .out = out.write};
    launch.words.push_back(fs::absolute(helper != nullptr ? helper : "").string());
    launch.words.insert(launch.words.end(), {action, "zirk1.txt"});
    Helper h;
    h.pid = spawn(launch);
    close_fd(in.read);
    close_fd(out.write);
    h.in = in.write;
    h.out = out.read;
    return h;
  }

  // Writes the steps of the feed into the FIFO one at a time, waiting after
  // each for standard output to show what the step must bring out.
  void feed_fifo(const Fifo& fifo) {
    int& out = streams_.stdout_reader;
    // Opening without blocking fails until the program has opened its end.
    int writer = -1;
    while (writer < 0 && std::chrono::steady_clock::now() < deadline_) {
      writer = ::open(file_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer < 0) std::this_thread::sleep_for(5ms);
    }
    ASSERT_GE(writer, 0) << "the program never opened the FIFO";
    ::fcntl(writer, F_SETFL, 0);
    ::signal(SIGPIPE, SIG_IGN);
    for (std::size_t i = 0; i < fifo.feed.size(); ++i) {
      write_all(writer, fifo.feed[i].bytes);
      int unread = 0;
      while (fifo.feed[i].read_alone && ::ioctl(writer, FIONREAD, &unread) == 0 && unread > 0 &&
             std::chrono::steady_clock::now() < deadline_) {
        std::this_thread::sleep_for(5ms);
      }
      EXPECT_EQ(unread, 0) << "the program never read step " << i;
      while (out >= 0 && stdout_bytes_ != fifo.feed[i].output &&
             std::chrono::steady_clock::now() < deadline_ &&
             read_available(out, stdout_bytes_, 100ms)) {
      }
      if (out >= 0) {
        EXPECT_EQ(stdout_bytes_, fifo.feed[i].output) << "after feeding step " << i;
      }
      if (i == 0 && fifo.close_output_after_first_step) close_fd(out);
    }
    ::close(writer);
  }

  void read_stdout(const Case& c) {
    int& out = streams_.stdout_reader;
    const auto* after_prompt = std::get_if<InputAfterPrompt>(&c.input);
    bool open = out >= 0;
    while (open && std::chrono::steady_clock::now() < deadline_) {
      open = read_available(out, stdout_bytes_, 100ms);
      if (after_prompt != nullptr && streams_.stdin_writer >= 0 &&
          stdout_bytes_ == c.expected_stdout) {
        answer_at_pause(*after_prompt);
      }
      if (c.output == Output::kReaderLeavesAfterTwoLines && took_two_lines()) {
        close_fd(out);
        open = false;
      }
    }
  }

  // Waits until the pipe of standard output has no room left and the run
  // waits for room in it, or the run has ended.
  void wait_until_output_is_full() {
    int& writer = streams_.stdout_writer;
    while (std::chrono::steady_clock::now() < deadline_) {
      pollfd p{writer, POLLOUT, 0};
      const bool full = ::poll(&p, 1, 0) == 0;
      siginfo_t ended{};
      ::waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOHANG | WNOWAIT);
      if (ended.si_pid != 0 || (full && orglist::testing::asleep(pid_))) break;
      std::this_thread::sleep_for(2ms);
    }
    close_fd(writer);
  }

  // Whether the first two lines are in: then only they count as read.
  bool took_two_lines() {
    const std::size_t first = stdout_bytes_.find('\n');
    if (first == std::string::npos) return false;
    const std::size_t second = stdout_bytes_.find('\n', first + 1);
    if (second == std::string::npos) return false;
    stdout_bytes_.resize(second + 1);
    return true;
  }

  // Everything is out: the run must now be waiting for Enter, which comes
  // after the file has been dealt with. Once it has nothing left to do but
  // wait, it must not have ended.
  void answer_at_pause(const InputAfterPrompt& input) {
    orglist::testing::wait_until_asleep(pid_);
    int ignored;
    EXPECT_EQ(::waitpid(pid_, &ignored, WNOHANG), 0) << "the run did not wait for Enter";
    act_at_pause(input.at_pause);
    write_all(streams_.stdin_writer, input.bytes);
    close_fd(streams_.stdin_writer);
  }

  // Does to zirk1.txt what the case asks while the run waits at the pause;
  // the snapshot taken before the run becomes what must be found there after it.
  void act_at_pause(AtPause action) {
    switch (action) {
      case AtPause::kNothing:
        break;
      case AtPause::kDelete:
        ASSERT_EQ(::unlink(file_.c_str()), 0) << std::strerror(errno);
        before_ = FileSnapshot{};
        break;
      case AtPause::kReplace: {
        const fs::path replacement = dir_ / "replacement.txt";
        std::ofstream(replacement, std::ios::binary) << "Replacement\n0\n";
        ASSERT_EQ(::rename(replacement.c_str(), file_.c_str()), 0) << std::strerror(errno);
        before_ = snapshot(file_);
        break;
      }
      case AtPause::kHelperDeletes: {
        Helper deleter = start_helper("delete");
        EXPECT_EQ(deleter.wait(), 3) << "zirk1.txt could be deleted while the program held it";
        break;
      }
    }
  }

  void expect_output(const Case& c) {
    if (streams_.stdout_file >= 0) {
      ::lseek(streams_.stdout_file, 0, SEEK_SET);
      stdout_bytes_ += read_to_end(streams_.stdout_file);
    }
    if (c.expected_stderr) {
      ::lseek(streams_.stderr_file, 0, SEEK_SET);
      EXPECT_EQ(read_to_end(streams_.stderr_file), *c.expected_stderr);
    }
    if (!c.stdout_holds.empty()) {
      EXPECT_NE(stdout_bytes_.find(c.stdout_holds), std::string::npos) << stdout_bytes_;
    } else if (c.stdout_prefix) {
      EXPECT_EQ(stdout_bytes_.substr(0, c.expected_stdout.size()), c.expected_stdout);
    } else {
      EXPECT_EQ(stdout_bytes_, c.expected_stdout);
    }
  }

  void expect_stdin_left(const std::string& expected, const Input& input) {
    const int in = streams_.stdin_reader;
    ASSERT_GE(in, 0) << "standard input was closed: nothing can be left of it";
    const auto* after_prompt = std::get_if<InputAfterPrompt>(&input);
    if (after_prompt != nullptr && after_prompt->non_blocking) ::fcntl(in, F_SETFL, 0);
    EXPECT_EQ(read_to_end(in), expected);
  }

  void expect_file_unchanged(const Case& c) {
    FileSnapshot after = snapshot(file_);
    if (std::holds_alternative<Fifo>(c.file)) {
      // Feeding a FIFO updates its times; only the feeding wrote to it.
      before_.mtime = after.mtime = before_.ctime = after.ctime = timespec{};
    }
    EXPECT_TRUE(after == before_) << "zirk1.txt was changed";
  }

  // A file outside the program's folder holding `bytes`, opened as `flags` asks.
  int file_aside(const char* name, const std::string& bytes, int flags) {
    const fs::path path = aside_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return ::open(path.c_str(), flags | O_CLOEXEC);
  }

  // Holds a read lease on `file` from a second process, as a file server
  // does, and lets go once the lease is broken and the run, whose process id
  // it is given through lease_run_, waits for it. It says 'b' through
  // lease_broken_ as the break comes. Returns that process, or -1 where no
  // lease can be taken.
  pid_t hold_lease(const fs::path& file) {
    Pipe ready;
    Pipe run;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(ready.read);
      ::close(run.write);
      sigset_t broken;
      sigemptyset(&broken);
      sigaddset(&broken, SIGIO);
      ::sigprocmask(SIG_BLOCK, &broken, nullptr);
      const int fd = ::open(file.c_str(), O_RDONLY);
      const char ok = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0 ? 'y' : 'n';
      if (::write(ready.write, &ok, 1) != 1 || ok != 'y') ::_exit(2);
      pid_t run_pid = -1;
      if (::read(run.read, &run_pid, sizeof run_pid) != sizeof run_pid) ::_exit(4);
      // As long as it takes: if the break never comes, the test ends this.
      if (::sigwaitinfo(&broken, nullptr) != SIGIO) ::_exit(3);
      const char told = 'b';
      if (::write(ready.write, &told, 1) != 1) ::_exit(5);
      // The run is in its open of the file, held up until the lease goes.
      orglist::testing::wait_until_asleep(run_pid);
      ::fcntl(fd, F_SETLEASE, F_UNLCK);
      ::_exit(0);
    }
    close_fd(ready.write);
    close_fd(run.read);
    char ok = 'n';
    if (::read(ready.read, &ok, 1) != 1 || ok != 'y') {
      int ignored;
      ::waitpid(pid, &ignored, 0);
      close_fd(ready.read);
      close_fd(run.write);
      return -1;
    }
    lease_broken_ = ready.read;
    lease_run_ = run.write;
    return pid;
  }

  // Mounts the temporary folder over itself, read-only.
  void mount_read_only() {
    if (::mount(dir_.c_str(), dir_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      GTEST_SKIP() << "cannot mount here: " << std::strerror(errno);
    }
    mounted_ = true;
    ASSERT_EQ(::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
  }

  fs::path program_;
  fs::path dir_;
  fs::path aside_;  // files of the test's own, outside the program's folder
  bool mounted_ = false;

  // The run under way, from one step to the next.
  fs::path file_;
  FileSnapshot before_;  // what zirk1.txt must be found as after the run
  std::optional<Helper> holder_;
  pid_t lease_holder_ = -1;
  int lease_run_ = -1;     // the run's process id goes to the lease holder here
  int lease_broken_ = -1;  // the lease holder tells of the break here
  Streams streams_;
  pid_t pid_ = -1;
  std::chrono::steady_clock::time_point deadline_;
  std::string stdout_bytes_;
};

TEST_P(EndToEndTest, Run) {
  const Case& c = GetParam();
  prepare(c);
  if (IsSkipped() || HasFatalFailure()) return;
  drive(c);
  collect(c);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEndTest, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

}  // namespace
