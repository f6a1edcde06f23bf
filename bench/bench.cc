// Measures the program against the floor (one write per line and nothing
// else) and against a plain standard-streams baseline, on a generated school
// of 500 colleges with 400 departments each; then, on a realistic school of
// 20 colleges with 30 departments each, against what a user would write
// instead: the baseline, and the listing in awk and in Python. Also measures
// its start-up and peak memory. Every program runs with standard output and
// input on /dev/null; the programs take turns, round after round, and the
// medians are compared.
//
//   orglist_bench [--rounds N] [--startup-runs N] [--realistic-rounds N]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "encoding/cp950.h"
#include "encoding/utf8.h"

namespace {

namespace fs = std::filesystem;

constexpr int kColleges = 500;
constexpr int kDepartments = 400;
constexpr long kListingLines = 1 + kColleges + static_cast<long>(kColleges) * kDepartments;
// What writing one listing line may cost orglist in user-space instructions.
constexpr int kInstructionsPerLineTarget = 80;
constexpr int kRealisticColleges = 20;
constexpr int kRealisticDepartments = 30;

const std::string kSchoolLabel = "\xBE\xC7\xAE\xD5\xA6\x57\xBA\xD9: ";
const std::string kCollegeLabel = "  \xBE\xC7\xB0\x7C\xA6\x57\xBA\xD9: ";
const std::string kDepartmentLabel = "    \xBE\xC7\xA8\x74\xA6\x57\xBA\xD9: ";
const std::string kPrompt = "Press <enter> to continue ...\r\n";

// A fixed-seed generator, so that every run measures the same file.
struct Random {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  std::uint32_t next(std::uint32_t bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>(state % bound);
  }
};

// 3 to 12 Big5 characters from the frequent range (lead 0xA4-0xC5).
std::string big5_name(Random& random) {
  std::string name;
  const std::uint32_t characters = 3 + random.next(10);
  for (std::uint32_t i = 0; i < characters; ++i) {
    name += static_cast<char>(0xA4 + random.next(0xC5 - 0xA4 + 1));
    const std::uint32_t trail = random.next(63 + 94);
    name += static_cast<char>(trail < 63 ? 0x40 + trail : 0xA1 + (trail - 63));
  }
  return name;
}

// The Big5 text in UTF-8, as a clerk's editor saves the same school today;
// converted with the program's own code page 950.
std::string to_utf8(const std::string& big5) {
  std::string out;
  const auto* text = reinterpret_cast<const unsigned char*>(big5.data());
  for (std::size_t at = 0; at < big5.size();) {
    const orglist::cp950::Character d = orglist::cp950::decode(text + at, big5.size() - at);
    at += d.size;
    char bytes[4];
    out.append(bytes, orglist::encode_utf8(d.code, bytes));
  }
  return out;
}

// Writes the organisation file and the listing it must give.
void generate(const fs::path& dir, int colleges, int departments) {
  Random random;
  std::string file;
  std::string listing;
  auto add = [&](const std::string& label, const std::string& name) {
    file += name + "\r\n";
    listing += label + name + "\r\n";
  };
  add(kSchoolLabel, big5_name(random));
  file += std::to_string(colleges) + "\r\n";
  for (int c = 0; c < colleges; ++c) {
    add(kCollegeLabel, big5_name(random));
    file += std::to_string(departments) + "\r\n";
    for (int d = 0; d < departments; ++d) add(kDepartmentLabel, big5_name(random));
  }
  std::ofstream(dir / "zirk1.txt", std::ios::binary) << file;
  std::ofstream(dir / "listing.txt", std::ios::binary) << listing;
}

double now_ns() {
  timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Runs `argv` in `dir`, standard input from /dev/null and standard output to
// `out` (/dev/null unless given) and standard error to `err` if given;
// returns the nanoseconds from start to end. Any exit status but `expected`
// ends the benchmark. The program is spawned, not
// forked, so that the size of this process adds nothing to each run.
double run(const std::vector<std::string>& argv, const fs::path& dir, const char* out = "/dev/null",
           const char* err = nullptr, int expected = 0) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (err != nullptr) {
    ::posix_spawn_file_actions_addopen(&actions, 2, err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  ::posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  const double start = now_ns();
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  int status = 0;
  if (spawned == 0) ::waitpid(pid, &status, 0);
  const double elapsed = now_ns() - start;
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != expected) {
    std::fprintf(stderr, "orglist_bench: %s failed (status %d)\n", argv[0].c_str(), status);
    std::exit(1);
  }
  return elapsed;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The peak resident memory of the program run as `argv`, in KiB: the median
// of 9 runs, as the shared libraries' pages that a run touches vary with
// where they land.
long peak_memory_kib(std::vector<std::string> argv, const fs::path& dir, const fs::path& scratch,
                     int expected = 0) {
  argv.insert(argv.begin(), ORGLIST_PEAK_MEMORY_PROGRAM);
  std::vector<double> kib;
  for (int i = 0; i < 9; ++i) {
    run(argv, dir, "/dev/null", scratch.c_str(), expected);
    // The last line: the program's own message, if any, comes first.
    const std::string said = read_file(scratch);
    const std::size_t last = said.find_last_of('\n', said.size() - 2);
    kib.push_back(std::atof(said.c_str() + (last == std::string::npos ? 0 : last + 1)));
  }
  return static_cast<long>(median(kib));
}

bool have_valgrind() { return std::system("valgrind --version >/dev/null 2>&1") == 0; }

// User-space instructions of one run under callgrind, with standard output
// to `out`, or 0 if callgrind did not say.
double instructions(const std::vector<std::string>& argv, const fs::path& dir,
                    const fs::path& scratch, const char* out = "/dev/null") {
  std::vector<std::string> command = {"/usr/bin/env", "valgrind", "--tool=callgrind",
                                      "--callgrind-out-file=/dev/null"};
  command.insert(command.end(), argv.begin(), argv.end());
  run(command, dir, out, scratch.c_str());
  const std::string log = read_file(scratch);
  const std::size_t at = log.find("Collected : ");
  if (at == std::string::npos) return 0;
  std::string digits;
  for (char c : log.substr(at + 12)) {
    if (c >= '0' && c <= '9')
      digits += c;
    else if (c != ',')
      break;
  }
  return std::atof(digits.c_str());
}

// The full path of `name` on the PATH, or "" if it is not there.
std::string find_in_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

// Times orglist against the programs a user would pick instead, on the
// realistic school, and prints the figures.
void compare_on_realistic_school(const fs::path& folder, int rounds) {
  const fs::path dir = folder / "realistic";
  fs::create_directories(dir);
  generate(dir, kRealisticColleges, kRealisticDepartments);
  const std::string expected = read_file(dir / "listing.txt") + kPrompt;
  const fs::path check = folder / "check-realistic.txt";
  struct Contender {
    const char* name;
    std::vector<std::string> argv;
    std::vector<double> ns;
  };
  std::vector<Contender> contenders = {{"orglist", {ORGLIST_PROGRAM}, {}},
                                       {"iostream", {ORGLIST_BASELINE_PROGRAM}, {}}};
  const std::string awk = find_in_path("awk");
  if (!awk.empty())
    contenders.push_back({"awk", {awk, "-f", ORGLIST_BENCH_DIR "/listing.awk"}, {}});
  const std::string python = find_in_path("python3");
  if (!python.empty()) {
    contenders.push_back({"python", {python, ORGLIST_BENCH_DIR "/listing.py"}, {}});
  }
  for (Contender& c : contenders) {
    run(c.argv, dir, check.c_str());
    if (read_file(check) != expected) {
      std::fprintf(stderr, "orglist_bench: %s does not give the expected listing\n", c.name);
      std::exit(1);
    }
  }
  for (int r = 0; r < rounds; ++r) {
    for (Contender& c : contenders) c.ns.push_back(run(c.argv, dir));
  }
  const long lines = 1 + kRealisticColleges + kRealisticColleges * kRealisticDepartments;
  std::printf("realistic school, %ld lines, %d rounds, medians, whole processes\n", lines, rounds);
  double fastest_other = 0;
  for (const Contender& c : contenders) {
    const double m = median(c.ns);
    std::printf("  %-9s %9.3f ms\n", c.name, m / 1e6);
    if (&c != &contenders[0] && (fastest_other == 0 || m < fastest_other)) fastest_other = m;
  }
  const double o = median(contenders[0].ns);
  for (std::size_t i = 1; i < contenders.size(); ++i) {
    std::printf("  orglist/%-8s %.3f\n", contenders[i].name, o / median(contenders[i].ns));
  }
  std::printf("  orglist/fastest of the others %.3f  (target <= 0.60)\n", o / fastest_other);
  // What starting any process costs here bounds every ratio from below.
  std::vector<double> true_ns;
  for (int r = 0; r < rounds; ++r) true_ns.push_back(run({"/bin/true"}, dir));
  std::printf("  /bin/true alone %.3f ms: /bin/true/fastest of the others %.3f\n",
              median(true_ns) / 1e6, median(true_ns) / fastest_other);
}

// Times the formats and measures their memory: CSV and JSON on the big
// school, which they write as they read, against the 3-line file; the chart
// on the realistic school, and on the big school, which it refuses (status
// 4) once it has read more names than it holds.
void measure_formats(const fs::path& folder, int rounds) {
  const fs::path big = folder / "big";
  const fs::path small = folder / "small";
  const fs::path realistic = folder / "realistic";
  const fs::path scratch = folder / "scratch.txt";
  const std::string orglist = ORGLIST_PROGRAM;
  std::printf("formats, %d rounds, medians; peak memory, the median of 9 runs\n", rounds);
  for (const char* format : {"--format=csv", "--format=json"}) {
    // Every department is a row of the CSV and a line of the JSON.
    run({orglist, format}, big, scratch.c_str());
    const std::string written = read_file(scratch);
    const long lines = std::count(written.begin(), written.end(), '\n');
    if (lines < kColleges * kDepartments) {
      std::fprintf(stderr, "orglist_bench: %s wrote %ld lines\n", format, lines);
      std::exit(1);
    }
    std::vector<double> ns;
    for (int r = 0; r < rounds; ++r) ns.push_back(run({orglist, format}, big));
    const double m = median(ns);
    const long big_rss = peak_memory_kib({orglist, format}, big, scratch);
    const long small_rss = peak_memory_kib({orglist, format}, small, scratch);
    std::printf(
        "  %-14s big school %8.2f ms  %6.1f ns/name  %9.1f MB/s;"
        " peak %ld KiB, 3-line file %ld KiB, difference %ld KiB (target <= 256)\n",
        format, m / 1e6, m / kListingLines, written.size() / (m / 1e9) / 1e6, big_rss, small_rss,
        big_rss - small_rss);
  }
  std::vector<double> chart_ns, refused_ns;
  for (int r = 0; r < rounds; ++r) {
    chart_ns.push_back(run({orglist, "--format=svg"}, realistic));
    refused_ns.push_back(run({orglist, "--format=svg"}, big, "/dev/null", "/dev/null", 4));
  }
  const long names = 1 + kRealisticColleges + kRealisticColleges * kRealisticDepartments;
  std::printf(
      "  --format=svg   realistic school (%ld names) %.2f ms, peak %ld KiB;"
      " big school refused (status 4) after %.2f ms, peak %ld KiB\n",
      names, median(chart_ns) / 1e6, peak_memory_kib({orglist, "--format=svg"}, realistic, scratch),
      median(refused_ns) / 1e6, peak_memory_kib({orglist, "--format=svg"}, big, scratch, 4));
}

int parse_flag(int argc, char** argv, const char* flag, int fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], flag) == 0) return std::max(1, std::atoi(argv[i + 1]));
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = parse_flag(argc, argv, "--rounds", 11);
  const int startup_runs = parse_flag(argc, argv, "--startup-runs", 200);
  const int realistic_rounds = parse_flag(argc, argv, "--realistic-rounds", 101);
  // Bytes stay bytes for every program, awk included.
  ::setenv("LC_ALL", "C", 1);
  const std::string orglist = ORGLIST_PROGRAM;
  const std::string floor = ORGLIST_FLOOR_PROGRAM;
  const std::string baseline = ORGLIST_BASELINE_PROGRAM;

  char folder[] = "/tmp/orglist-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return 1;
  const fs::path big = fs::path(folder) / "big";
  const fs::path small = fs::path(folder) / "small";
  const fs::path big_utf8 = fs::path(folder) / "big-utf8";
  fs::create_directories(big);
  fs::create_directories(big_utf8);
  fs::create_directories(small);
  generate(big, kColleges, kDepartments);
  // The same school saved as UTF-8, as Notepad saves it today.
  std::ofstream(big_utf8 / "zirk1.txt", std::ios::binary) << to_utf8(read_file(big / "zirk1.txt"));
  std::ofstream(small / "zirk1.txt", std::ios::binary) << "S\r\n1\r\nC\r\n";
  const std::string listing = (big / "listing.txt").string();

  // The three must write the same bytes, or the comparison means nothing.
  const fs::path check = fs::path(folder) / "check.txt";
  const std::string expected = read_file(listing) + kPrompt;
  run({orglist}, big, check.c_str());
  const bool orglist_ok = read_file(check) == expected;
  run({baseline}, big, check.c_str());
  const bool baseline_ok = read_file(check) == expected;
  run({orglist}, big_utf8, check.c_str());
  const bool utf8_ok = read_file(check) == expected;
  if (!orglist_ok || !baseline_ok || !utf8_ok) {
    std::fprintf(stderr, "orglist_bench: %s does not give the expected listing\n",
                 !orglist_ok ? "orglist"
                 : !utf8_ok  ? "orglist on the UTF-8 file"
                             : "the baseline");
    return 1;
  }

  // Warm-up, then rounds in turn.
  run({orglist}, big);
  run({floor, listing}, big);
  run({baseline}, big);
  std::vector<double> orglist_ns, floor_ns, baseline_ns;
  // The encoding's cost: Big5 read without deciding anything, the same school
  // in UTF-8, and the check of each.
  std::vector<double> raw_big5_ns, utf8_ns, check_ns, check_utf8_ns;
  run({orglist, "-i", "big5"}, big);
  run({orglist}, big_utf8);
  run({orglist, "--check"}, big);
  run({orglist, "--check"}, big_utf8);
  for (int r = 0; r < rounds; ++r) {
    orglist_ns.push_back(run({orglist}, big));
    floor_ns.push_back(run({floor, listing}, big));
    baseline_ns.push_back(run({baseline}, big));
    raw_big5_ns.push_back(run({orglist, "-i", "big5"}, big));
    utf8_ns.push_back(run({orglist}, big_utf8));
    check_ns.push_back(run({orglist, "--check"}, big));
    check_utf8_ns.push_back(run({orglist, "--check"}, big_utf8));
  }

  std::vector<double> startup_ns, true_ns;
  for (int r = 0; r < startup_runs; ++r) {
    startup_ns.push_back(run({orglist}, small));
    true_ns.push_back(run({"/bin/true"}, small));
  }

  compare_on_realistic_school(folder, realistic_rounds);
  measure_formats(folder, rounds);

  const fs::path scratch = fs::path(folder) / "scratch.txt";
  const long big_rss = peak_memory_kib({orglist}, big, scratch);
  const long small_rss = peak_memory_kib({orglist}, small, scratch);
  // The listing saved to a file: Big5 written as it is, the common case
  // where output does not go to a terminal.
  const bool valgrind = have_valgrind();
  const fs::path saved = fs::path(folder) / "saved.txt";
  const double orglist_instructions =
      valgrind ? instructions({orglist}, big, scratch, saved.c_str()) : 0;
  const double floor_instructions = valgrind ? instructions({floor, listing}, big, scratch) : 0;
  const double baseline_instructions = valgrind ? instructions({baseline}, big, scratch) : 0;
  const double utf8_instructions = valgrind ? instructions({orglist}, big_utf8, scratch) : 0;
  const double check_instructions = valgrind ? instructions({orglist, "--check"}, big, scratch) : 0;
  const double check_utf8_instructions =
      valgrind ? instructions({orglist, "--check"}, big_utf8, scratch) : 0;
  // The same school kept as a sheet, as --format=csv writes it (UTF-8 with a
  // mark): read as the organisation, listed, in the memory of the text's.
  run({orglist, "--format=csv", "zirk1.txt"}, big, (big / "school.csv").c_str());
  const double sheet_instructions =
      valgrind ? instructions({orglist, "school.csv"}, big, scratch) : 0;
  const double csv_instructions =
      valgrind ? instructions({orglist, "--format=csv", "zirk1.txt"}, big, scratch) : 0;
  const double json_instructions =
      valgrind ? instructions({orglist, "--format=json", "zirk1.txt"}, big, scratch) : 0;
  const double utf8_bytes = static_cast<double>(fs::file_size(big_utf8 / "zirk1.txt"));
  const long sheet_rss = peak_memory_kib({orglist, "school.csv"}, big, scratch);
  fs::remove_all(folder);

  const double o = median(orglist_ns), f = median(floor_ns), b = median(baseline_ns);
  const double s = median(startup_ns), t = median(true_ns);
  std::printf("listing of %ld lines, %d rounds, medians (%ld cores)\n", kListingLines, rounds,
              ::sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("  %-9s %9.2f ms  %6.1f ns/line\n", "orglist", o / 1e6, o / kListingLines);
  std::printf("  %-9s %9.2f ms  %6.1f ns/line\n", "floor", f / 1e6, f / kListingLines);
  std::printf("  %-9s %9.2f ms  %6.1f ns/line\n", "baseline", b / 1e6, b / kListingLines);
  std::printf("  orglist/floor    %.3f  (target <= 1.25)\n", o / f);
  std::printf("  orglist/baseline %.3f  (target <= 0.60)\n", o / b);
  const double raw = median(raw_big5_ns), u = median(utf8_ns);
  const double c = median(check_ns), cu = median(check_utf8_ns);
  std::printf("the same school saved as UTF-8, and the check of each, medians\n");
  std::printf("  %-22s %9.2f ms\n", "orglist -i big5", raw / 1e6);
  std::printf("  %-22s %9.2f ms\n", "orglist, UTF-8 file", u / 1e6);
  std::printf("  %-22s %9.2f ms\n", "orglist --check", c / 1e6);
  std::printf("  %-22s %9.2f ms\n", "orglist --check, UTF-8", cu / 1e6);
  std::printf("  Big5 listing/-i big5   %.3f  (target <= 1.03: deciding the encoding)\n", o / raw);
  // The conversion's cost is held in instructions a byte, below.
  std::printf("  UTF-8 listing/Big5     %.3f\n", u / o);
  std::printf("  UTF-8 check/Big5 check %.3f\n", cu / c);
  std::printf("  --check/floor          %.3f\n", c / f);
  std::printf("peak memory of orglist: %ld KiB on the big file, %ld KiB on a 3-line file\n",
              big_rss, small_rss);
  std::printf("  difference %ld KiB  (target <= 64, and both < 4096)\n", big_rss - small_rss);
  std::printf("  the school as a CSV sheet: %ld KiB\n", sheet_rss);
  if (!valgrind) {
    std::printf("user-space instructions per line: skipped, valgrind is not installed\n");
  } else if (orglist_instructions == 0) {
    std::printf("user-space instructions per line: callgrind gave no count\n");
  } else {
    std::printf("user-space instructions per line (callgrind; system calls not counted)\n");
    std::printf(
        "  orglist %.0f  (target <= %d), floor %.0f, baseline %.0f; orglist/baseline %.3f\n",
        orglist_instructions / kListingLines, kInstructionsPerLineTarget,
        floor_instructions / kListingLines, baseline_instructions / kListingLines,
        orglist_instructions / baseline_instructions);
    std::printf("  orglist on the UTF-8 file %.0f; --check %.0f, on the UTF-8 file %.0f\n",
                utf8_instructions / kListingLines, check_instructions / kListingLines,
                check_utf8_instructions / kListingLines);
    std::printf("  --check/listing %.2f  (target <= 3)\n",
                check_instructions / orglist_instructions);
    std::printf(
        "  --format=csv %.0f, --format=json %.0f a line; /listing %.2f and %.2f  (target <= 2)\n",
        csv_instructions / kListingLines, json_instructions / kListingLines,
        csv_instructions / orglist_instructions, json_instructions / orglist_instructions);
    std::printf(
        "  the UTF-8 file: %.1f more a byte than the Big5 listing, %.1f more than the Big5 check"
        "  (target <= 8)\n",
        (utf8_instructions - orglist_instructions) / utf8_bytes,
        (check_utf8_instructions - check_instructions) / utf8_bytes);
    std::printf(
        "  the school as a CSV sheet %.0f; sheet/UTF-8 file %.2f, sheet/Big5 file %.2f"
        "  (target <= 2)\n",
        sheet_instructions / kListingLines, sheet_instructions / utf8_instructions,
        sheet_instructions / orglist_instructions);
  }
  std::printf("start-up, 3-line file, %d runs, medians: orglist %.1f us, /bin/true %.1f us\n",
              startup_runs, s / 1e3, t / 1e3);
  std::printf("  orglist/true     %.3f  (target <= 1.30)\n", s / t);
  return 0;
}
