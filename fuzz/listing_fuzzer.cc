// Fuzzes the reader, the walk, the listing and the check from memory. The
// first input byte picks how the file is served (read sizes, and whether and
// where a read fails); the rest is the file. For every input it checks what
// must always hold:
// - the reader's failure, once set, never clears, and a failed count read
//   leaves the count as it was (checked by a visitor of the walk);
// - the listing ends, and writes one line per write, each a known label, a
//   name of at most 49 bytes without NUL or LF, and CR LF;
// - it writes exactly as many lines as the walk visits, the empty names the
//   walk announces once the reader has failed included;
// - when the check of the file finds no error, no name the listing reads
//   comes from a failed read: every name is listed as written.
// Inputs whose walk calls for more than kMaxLines lines are only walked, not
// listed, so that every run ends quickly.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "check/check.h"
#include "check/check_messages.h"
#include "organisation/listing.h"
#include "organisation/organisation_reader.h"
#include "organisation/walk.h"
#include "testing/test_support.h"

namespace {

using orglist::Count;
using orglist::LastRead;
using orglist::Level;
using orglist::NamePlace;
using orglist::OrganisationReader;
using orglist::testing::MemorySource;

constexpr std::int64_t kMaxLines = 20000;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
  }
}

struct Serving {
  std::size_t chunk;
  std::size_t fail_at;
};

Serving serving_for(std::uint8_t byte, std::size_t file_size) {
  static constexpr std::size_t kChunks[] = {1, 2, 3, 7, 64, 4096, 65536, 1 << 20};
  Serving s{kChunks[byte & 7], MemorySource::kNever};
  if (byte & 0x80) s.fail_at = file_size == 0 ? 0 : (byte >> 3 & 0x0F) * file_size / 15;
  return s;
}

// Checks the reader's state after every step of the walk and counts the
// lines the walk calls for. Once the walk announces that every name from
// there on is empty, it takes their number and spares walking them.
class StepChecker final : public orglist::OrganisationVisitor {
 public:
  explicit StepChecker(const OrganisationReader& reader) : reader_(reader) {}

  bool on_name(const NamePlace&, orglist::Name, const LastRead&) override {
    ++lines;
    name_failed = name_failed || reader_.is_failed();
    return step_done();
  }
  bool on_count(Level level, Count count, bool was_read, const LastRead&) override {
    Count& kept = level == Level::kCollege ? colleges_ : departments_;
    check(was_read || count == kept, "failed count read changed the count");
    check(was_read != reader_.is_failed(), "count read told wrong");
    kept = count;
    return step_done();
  }
  bool on_rest_of_count_line(Level, orglist::Name, const LastRead&) override { return step_done(); }
  bool on_names_empty_from(const NamePlace&, std::int64_t empty_lines) override {
    check(reader_.is_failed(), "names announced empty from a good reader");
    check(empty_lines >= 1, "no line announced");
    lines += empty_lines;
    name_failed = true;
    return false;
  }

  std::int64_t lines = 0;
  bool name_failed = false;  // a name was read from a failed reader, or failed itself

 private:
  bool step_done() {
    check(!was_failed_ || reader_.is_failed(), "failure cleared");
    was_failed_ = reader_.is_failed();
    return true;
  }

  const OrganisationReader& reader_;
  Count colleges_ = 0;
  Count departments_ = 0;
  bool was_failed_ = false;
};

class NullSink final : public orglist::TextSink {
 public:
  bool write(const orglist::TextRun*, std::size_t) override { return true; }
};

// Checks each write as it comes: one whole listing line.
class LineChecker final : public orglist::TextSink {
 public:
  bool write(const orglist::TextRun* runs, std::size_t count) override {
    // The runs lie back to back: the line is all of them.
    check(count == 1, "a listing line in more than one run");
    const char* data = runs[0].data;
    const std::size_t size = runs[0].size;
    static constexpr std::string_view kLabels[] = {
        "\xBE\xC7\xAE\xD5\xA6\x57\xBA\xD9: ",
        "  \xBE\xC7\xB0\x7C\xA6\x57\xBA\xD9: ",
        "    \xBE\xC7\xA8\x74\xA6\x57\xBA\xD9: ",
    };
    const std::string_view line(data, size);
    check(line.size() >= 2 && line.substr(line.size() - 2) == "\r\n", "line without CR LF");
    bool labelled = false;
    for (std::string_view label : kLabels) {
      if (line.substr(0, label.size()) != label) continue;
      const std::string_view name = line.substr(label.size(), line.size() - label.size() - 2);
      check(name.size() <= orglist::kMaxNameBytes, "name over 49 bytes");
      check(name.find('\0') == std::string_view::npos, "NUL written");
      check(name.find('\n') == std::string_view::npos, "LF inside a name");
      check((lines == 0) == (label == kLabels[0]), "school line out of place");
      labelled = true;
      break;
    }
    check(labelled, "line without a label");
    ++lines;
    return true;
  }
  std::int64_t lines = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Serving serving = serving_for(data[0], file.size());

  MemorySource walked_source(file, serving.chunk, serving.fail_at);
  OrganisationReader walked_reader(&walked_source);
  StepChecker steps(walked_reader);
  orglist::walk_organisation(walked_reader, steps);

  MemorySource checked_source(file, serving.chunk, serving.fail_at);
  OrganisationReader checked_reader(&checked_source);
  NullSink ignored;
  orglist::TextOutput report(ignored);
  orglist::CheckResult result;
  orglist::check_organisation(checked_reader, nullptr, result);
  orglist::write_check_report(report, orglist::Messages(orglist::Language::kEnglish), "f", result);
  const orglist::CheckSummary& summary = result.findings.summary();
  check(summary.errors > 0 || !steps.name_failed, "a name failed where the check found no error");
  check(summary.errors >= 0 && summary.warnings >= 0, "a negative count of findings");
  if (steps.lines > kMaxLines) return 0;

  MemorySource listed_source(file, serving.chunk, serving.fail_at);
  OrganisationReader listed_reader(&listed_source);
  LineChecker lines;
  orglist::TextOutput out(lines);
  orglist::print_listing(listed_reader, out);
  check(lines.lines == steps.lines, "the listing wrote other than the lines the walk calls for");
  return 0;
}
