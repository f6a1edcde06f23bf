// Fuzzes the reader and the listing from memory. The first input byte picks
// how the file is served (read sizes, and whether and where a read fails);
// the rest is the file. For every input it checks what must always hold:
// - the reader's failure, once set, never clears, and a failed count read
//   leaves the count as it was (checked by a walk beside the listing's own);
// - the listing ends, and writes one line per write, each a known label, a
//   name of at most 49 bytes without NUL or LF, and CR LF;
// - it writes exactly 1 + the colleges and departments that the counts read
//   call for;
// - when the check of the file finds no error, no name the listing reads
//   comes from a failed read: every name is listed as written.
// Inputs whose counts call for more than kMaxLines lines are only walked, not
// listed, so that every run ends quickly.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "check.h"
#include "listing.h"
#include "organisation_reader.h"
#include "test_support.h"

namespace {

using orglist::Count;
using orglist::NameBuffer;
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

// Walks the file as the listing does and returns how many lines that walk
// calls for, checking the reader's state after every step. Sets
// `name_failed` when a name was read from a failed reader or failed itself.
std::int64_t walk_and_count(const std::string& file, Serving serving, bool& name_failed) {
  MemorySource source(file, serving.chunk, serving.fail_at);
  OrganisationReader reader(&source);
  bool was_failed = false;
  auto step_done = [&] {
    check(!was_failed || reader.is_failed(), "failure cleared");
    was_failed = reader.is_failed();
  };
  auto read_count = [&](Count& count) {
    const Count before = count;
    reader.read_count(count);
    check(!reader.is_failed() || count == before, "failed count read changed the count");
    step_done();
  };
  NameBuffer name;
  name_failed = false;
  auto read_name = [&] {
    reader.read_name(name);
    name_failed = name_failed || reader.is_failed();
    step_done();
  };
  read_name();
  Count colleges = 0;
  Count departments = 0;
  read_count(colleges);
  reader.skip_rest_of_line();
  step_done();
  std::int64_t lines = 1;
  for (Count c = 0; c < colleges; ++c) {
    if (reader.is_failed()) {
      // Nothing changes any more: the rest of the walk is the same each time.
      const std::int64_t per_college = std::int64_t{1} + (departments > 0 ? departments : 0);
      name_failed = true;
      return lines + static_cast<std::int64_t>(colleges - c) * per_college;
    }
    read_name();
    ++lines;
    read_count(departments);
    reader.skip_rest_of_line();
    step_done();
    for (Count d = 0; d < departments; ++d) {
      if (reader.is_failed()) {
        name_failed = true;
        lines += departments - d;
        break;
      }
      read_name();
      ++lines;
    }
  }
  return lines;
}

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
  bool name_failed = false;
  const std::int64_t expected_lines = walk_and_count(file, serving, name_failed);
  {
    MemorySource source(file, serving.chunk, serving.fail_at);
    OrganisationReader reader(&source);
    NullSink ignored;
    orglist::TextOutput out(ignored);
    const orglist::CheckSummary summary = orglist::check_organisation(reader, "f", out);
    check(summary.errors > 0 || !name_failed, "a name failed where the check found no error");
  }
  if (expected_lines > kMaxLines) return 0;

  MemorySource source(file, serving.chunk, serving.fail_at);
  OrganisationReader reader(&source);
  LineChecker checker;
  orglist::TextOutput out(checker);
  orglist::print_listing(reader, out);
  check(checker.lines == expected_lines, "line count differs from what the counts call for");
  return 0;
}
