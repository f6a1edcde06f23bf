#include "app/listing_hint.h"

#include <memory>
#include <string>

#include "app/check_run.h"
#include "app/file_check.h"
#include "app/fix_run.h"
#include "app/organisation_input.h"
#include "check/check.h"
#include "check/check_messages.h"
#include "encoding/encoding_names.h"
#include "encoding/input_encoding.h"
#include "output/messages.h"
#include "output/open_failure_text.h"
#include "output/shell_word.h"
#include "output/text_output.h"

namespace orglist {
namespace {

// At most `limit` bytes of `raw`. A file longer than that (one that grew
// after its size was asked, or whose size the system does not give) reads
// as failed past the limit, and says so.
class Bounded final : public ByteSource {
 public:
  Bounded(ByteSource& raw, std::int64_t limit) : raw_(raw), limit_(limit), left_(limit) {}

  bool rewind() override {
    if (exceeded_ || !raw_.rewind()) return false;
    left_ = limit_;
    return true;
  }

  std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) override {
    if (left_ == 0) {
      unsigned char more = 0;
      const std::ptrdiff_t n = raw_.read(&more, 1);
      if (n == 0) return 0;
      exceeded_ = true;
      return -1;
    }
    if (static_cast<std::uint64_t>(capacity) > static_cast<std::uint64_t>(left_)) {
      capacity = static_cast<std::size_t>(left_);
    }
    const std::ptrdiff_t n = raw_.read(buffer, capacity);
    if (n > 0) left_ -= n;
    return n;
  }

  bool is_regular_file() const override { return raw_.is_regular_file(); }
  bool exceeded() const { return exceeded_; }

 private:
  ByteSource& raw_;
  const std::int64_t limit_;
  std::int64_t left_;
  bool exceeded_ = false;
};

// Checks `file`, just listed from `source`, from its start into `result`,
// read as the listing read it: false where the hint says nothing of it.
bool check_listed(const OrganisationSource& source, ByteSource& file,
                  const std::optional<FileStamp>& at_open, CheckResult& result) {
  if (source.standard_input || !file.is_regular_file() || !at_open ||
      at_open->size > kHintCheckLimitBytes || !file.rewind()) {
    return false;
  }
  Bounded bounded(file, kHintCheckLimitBytes);
  // Read as the listing read it: converted afresh from the start.
  check_file(bounded, source.input_encoding, result);
  return !bounded.exceeded() && file.stamp() == at_open;
}

// Whether the fix of `file`, checked into `before`, would mend everything
// but errors in lines' characters, which stay for a person: those go to
// `after`, the check of the fixed file.
bool fix_mends_structure(const OrganisationSource& source, ByteSource& file,
                         const std::optional<FileStamp>& at_open, const CheckResult& before,
                         CheckResult& after) {
  if (!file.rewind()) return false;
  Bounded bounded(file, kHintCheckLimitBytes);
  if (plan_fix(bounded, source.input_encoding, before, after) != FixPlan::kFixable ||
      bounded.exceeded() || file.stamp() != at_open) {
    return false;
  }
  // Every error left is shown, and is one of a line's characters.
  const CheckSummary& left = after.findings.summary();
  std::int64_t by_hand = 0;
  for (const Finding& f : after.findings) {
    if (severity_of(f.kind) != Severity::kError) continue;
    if (!is_in_characters(f.kind)) return false;
    ++by_hand;
  }
  return by_hand == left.errors;
}

// The lines of the errors that `after`, the check of the fixed file, still
// finds, as "9, 14 and 20": the first few, then "...".
std::string lines_left(const Messages& messages, const CheckResult& after) {
  constexpr int kMostLines = 5;
  std::int64_t lines[kMostLines] = {};
  int size = 0;
  bool more = false;
  for (const Finding& f : after.findings) {
    if (severity_of(f.kind) != Severity::kError || (size > 0 && lines[size - 1] == f.line)) {
      continue;
    }
    if (size == kMostLines) {
      more = true;
      break;
    }
    lines[size++] = f.line;
  }
  std::string text;
  for (int i = 0; i < size; ++i) {
    if (i > 0) text += i + 1 == size && !more ? messages.tr(" and ") : messages.tr(", ");
    text += std::to_string(lines[i]);
  }
  if (more) text += messages.tr(", ...");
  return text;
}

// The line above the findings, which names the file once: each finding
// then starts with its line.
void write_heading(TextOutput& err, const Messages& messages, const OrganisationSource& source) {
  // TRANSLATORS: %s is the file's name; its mistakes follow, one a line,
  // each starting with its line number.
  Messages::write(err, messages.tr("orglist: %s has mistakes that the listing does not show:\n"),
                  {MessageArg::native(source.name)});
}

// The offer of the fix, the line before the prompt.
void write_fix_offer(TextOutput& err, const Messages& messages, const OrganisationSource& source) {
  // TRANSLATORS: %s is the file's name. Only F (or f) and Enter make the
  // changes; the prompt follows on the next line.
  Messages::write(err,
                  messages.tr("orglist: type F and Enter to make these changes in %s; Enter"
                              " alone leaves it as it is\n"),
                  {MessageArg::native(source.name)});
  err.flush();
}

}  // namespace

void write_cannot_open_hint(Platform& platform, const OrganisationSource& source,
                            const OpenResult& failed) {
  if (!platform.standard_error().is_terminal()) return;
  if (failed.failure() == OpenFailure::kIsStandardOutput) return;  // said already
  const Messages messages(platform);
  TextOutput err(platform.standard_error(), LineEnd::kLf);
  if (platform.standard_output().is_terminal()) {
    // Right under the listing's own line, which names the file: the reason
    // alone, so that the line is not said twice.
    err.write_utf8(messages.tr("orglist: reason: "));
  } else {
    Messages::write(err, messages.tr("orglist: cannot open %s: "),
                    {MessageArg::native(source.name)});
  }
  write_open_failure(err, messages, failed.failure(), failed.system_text(), source.name,
                     platform.shell_style());
  err.write("\n");
  err.flush();
}

HintOffers write_mistakes_hint(Platform& platform, const OrganisationSource& source,
                               ByteSource& file, const std::optional<FileStamp>& at_open,
                               bool may_offer) {
  HintOffers offers;
  if (!platform.standard_error().is_terminal()) return offers;
  const auto result = std::make_unique<CheckResult>();
  if (!check_listed(source, file, at_open, *result)) return offers;
  const CheckSummary& found = result->findings.summary();
  if (found.errors == 0) return offers;
  const Messages messages(platform);
  TextOutput err(platform.standard_error(), LineEnd::kLf);
  write_heading(err, messages, source);
  std::int64_t shown = 0;
  for (const Finding& finding : result->findings) {
    if (shown == kFindingsAfterListing) break;
    write_finding_at_line(err, messages, finding);
    ++shown;
  }
  const std::int64_t more = found.errors + found.warnings - shown;
  if (more > 0 && may_offer) {
    // TRANSLATORS: %d findings are not shown. A is the letter to type,
    // whatever the language; the prompt follows on the next line.
    Messages::write(err, messages.tr("orglist: %d more; type A and Enter to see them all\n"),
                    {more});
    offers.all = true;
  } else if (more > 0) {
    // No one answers the pause: the run was started from a command line.
    const std::string command = check_command(platform, source);
    if (command.empty()) {
      Messages::write(err,
                      messages.tr("orglist: %d more; see them all with orglist --check and the"
                                  " file's name, which holds a control character\n"),
                      {more});
    } else {
      // TRANSLATORS: %1$d findings are not shown; %2$s is the command that
      // shows them all, such as "orglist --check zirk1.txt", to be run as it is.
      Messages::write(err, messages.tr("orglist: %1$d more; see them all with: %2$s\n"),
                      {more, MessageArg::native(command)});
    }
  }
  err.flush();
  if (!may_offer) return offers;
  const auto after = std::make_unique<CheckResult>();
  if (!fix_mends_structure(source, file, at_open, *result, *after)) return offers;
  if (const std::int64_t by_hand = after->findings.summary().errors; by_hand > 0) {
    // TRANSLATORS: %1$d errors in the characters of the lines %2$s (such
    // as "9 and 14") stay after the fix that F makes.
    Messages::write(
        err,
        messages.tr_plural("orglist: F mends the rest; the %1$d error on line %2$s stays"
                           " to be mended by hand\n",
                           "orglist: F mends the rest; the %1$d errors on lines %2$s"
                           " stay to be mended by hand\n",
                           static_cast<std::uint64_t>(by_hand)),
        {by_hand, MessageArg::text(lines_left(messages, *after).c_str())});
  }
  write_fix_offer(err, messages, source);
  offers.fix = true;
  return offers;
}

void write_all_findings(Platform& platform, const OrganisationSource& source, ByteSource& file,
                        const std::optional<FileStamp>& at_open, ByteSource& keyboard,
                        bool fix_offered) {
  const Messages messages(platform);
  TextOutput err(platform.standard_error(), LineEnd::kLf);
  // The check keeps as many findings as --check shows, in fixed room: one
  // check holds every page.
  const auto result = std::make_unique<CheckResult>();
  if (!check_listed(source, file, at_open, *result)) {
    // TRANSLATORS: %s is the file's name, changed while the run waited.
    Messages::write(err,
                    messages.tr("orglist: %s changed after it was listed; its mistakes are not"
                                " shown\n"),
                    {MessageArg::native(source.name)});
    err.flush();
    return;
  }
  write_heading(err, messages, source);
  const Finding* const first = result->findings.begin();
  const std::int64_t shown = result->findings.end() - first;
  // `from` is a page's first finding, counted from 0.
  for (std::int64_t from = 0;; from += kFindingsOnAPage) {
    const std::int64_t to = from + kFindingsOnAPage < shown ? from + kFindingsOnAPage : shown;
    for (std::int64_t i = from; i < to; ++i) write_finding_at_line(err, messages, first[i]);
    if (to == shown) break;
    // TRANSLATORS: findings %1$d to %2$d of the %3$d shown are on the screen
    // above; Enter shows the next ones.
    Messages::write(err,
                    messages.tr("orglist: findings %1$d to %2$d of %3$d; press Enter for the"
                                " next page\n"),
                    {from + 1, to, shown});
    wait_for_enter(err, keyboard);
  }
  const CheckSummary& found = result->findings.summary();
  // TRANSLATORS: how many errors and warnings the file has follows, as
  // "2 errors, 5 warnings".
  err.write_utf8(messages.tr("orglist: in all: "));
  write_counts(err, messages, found);
  if (const std::int64_t not_shown = result->findings.not_shown(); not_shown > 0) {
    Messages::write(err, messages.tr("; %d more not shown: mend these and check again"),
                    {not_shown});
  }
  err.write("\n");
  if (fix_offered) write_fix_offer(err, messages, source);
  err.flush();
}

bool takes_fix_offer(const EnteredLine& line) { return is_letter_alone(line, 'F'); }

bool takes_all_offer(const EnteredLine& line) { return is_letter_alone(line, 'A'); }

}  // namespace orglist
