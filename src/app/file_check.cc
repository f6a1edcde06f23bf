#include "app/file_check.h"

#include <memory>

#include "app/organisation_input.h"
#include "fix/fixed_source.h"

namespace orglist {
namespace {

// The line of the file as it is that stands at `line` of the file as mended,
// once the blank lines that `fixes` removes are back.
std::int64_t line_before_fixes(std::int64_t line, const LineFixes& fixes) {
  for (const LineFix& fix : fixes.fixes()) {
    if (fix.kind != LineFix::Kind::kRemoveBlankLine) continue;
    if (fix.line > line) break;
    ++line;
  }
  return line;
}

void check_once(ByteSource& file, InputEncoding encoding, CheckResult& result,
                bool diagnose = true) {
  OrganisationInput input(file, encoding);
  check_organisation(input.reader(), input.converter(), result, diagnose);
}

}  // namespace

void check_file(ByteSource& file, InputEncoding encoding, CheckResult& result) {
  // A file that can be read again is first read without the count
  // diagnosis, which a file whose counts all agree does not need.
  const bool again = file.is_regular_file();
  check_once(file, encoding, result, !again);
  if (result.needs_diagnosis) {
    if (!file.rewind()) return;
    result = CheckResult{};
    check_once(file, encoding, result);
  }
  if (result.fixes.fixes().empty() || !result.fixes.complete() ||
      result.findings.not_shown() != 0 || !file.rewind()) {
    return;
  }
  const auto mended = std::make_unique<CheckResult>();
  const auto fixed = std::make_unique<FixedSource>(file, result.read_as, result.fixes);
  check_once(*fixed, encoding, *mended);
  if (!fixed->all_made() || mended->findings.not_shown() != 0) return;
  // A count line written anew is as wide as its new number: what its text
  // holds is told as the first reading found it, at its own columns.
  const auto count_written_at = [&result](std::int64_t line) {
    for (const LineFix& fix : result.fixes.fixes()) {
      if (fix.line == line) return fix.writes_count();
    }
    return false;
  };
  result.findings.forget_if([&](const Finding& f) {
    return is_judged_on_explanation(f.kind) && !count_written_at(f.line);
  });
  for (Finding f : mended->findings) {
    if (!is_judged_on_explanation(f.kind)) continue;
    f.line = line_before_fixes(f.line, result.fixes);
    if (!count_written_at(f.line)) result.findings.add(f);
  }
  result.findings.sort_by_line();
}

bool FixesFoundAgain::fixes_after(ByteSource& raw, std::int64_t after, LineFixes& into) {
  if (!raw.rewind()) return false;
  result_ = std::make_unique<CheckResult>();
  result_->fixes.start_after(after);
  check_once(raw, encoding_, *result_);
  into = result_->fixes;
  return true;
}

}  // namespace orglist
