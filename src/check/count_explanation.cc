/*
 * Collects the changes that one reading of the file asks for and merges them into the findings of
 * the check. Each change may leave a fix, a finding or an amend, which says how to treat a finding
 * already made for that line. The counters errors_ and unreadable_ cover what is found even where
 * no finding is held, and they decide in apply() whether the merge happens and whether fixes are
 * handed out. Changes come first, then finish(), then apply(), which leaves the explanation itself
 * unchanged.
 */
#include "check/count_explanation.h"

#include <algorithm>

namespace orglist {
namespace {

Finding at_line(FindingKind kind, std::int64_t line, Level level) {
  Finding finding(kind);
  finding.line = line;
  finding.level = level;
  return finding;
}

}  // namespace

void CountExplanation::add(const Change& change) {
  switch (change.kind) {
    case Change::Kind::kWriteCount: {
      // A count typed in full-width digits is rewritten rather than written, so one fix mends both
      // its value and its digits.
      add_fix({change.full_width ? LineFix::Kind::kRewriteCount : LineFix::Kind::kWriteCount,
               change.line, change.should_say});
      Finding off = at_line(FindingKind::kCountOff, change.line, Level::kDepartment);
      off.count = change.says;
      off.lines = change.should_say;
      off.count_line = change.line;
      add_finding(off);
      return;
    }
    case Change::Kind::kRemoveBlank:
      add_fix({LineFix::Kind::kRemoveBlankLine, change.line, 0});
      add_finding(at_line(FindingKind::kBlankLine, change.line, change.level));
      return;
    case Change::Kind::kUnreadable: {
      // Counted before the branch, so certain() turns false whichever way the line is told, and
      // apply() then gives out no fixes at all.
      ++unreadable_;
      // The walk already has a finding at this line. It is kept instead of adding a second one,
      // but still counts as an error, or apply() could take the explanation for one without
      // errors.
      if (change.walk_told) {
        ++errors_;
        amend(change.line, Amend::What::kKeepCountFinding, change.level);
        return;
      }
      Finding unread =
          at_line(change.out_of_range ? FindingKind::kCountOutOfRange : FindingKind::kCountMissing,
                  change.line, change.level);
      unread.count = change.kept;
      unread.excerpt = change.excerpt;
      unread.full_width = change.full_width;
      add_finding(unread);
      return;
    }
    case Change::Kind::kWideDigits: {
      // The number itself is right, so `says` is written back unchanged. As unreadable_ stays as
      // it is, this change does not hold back the other fixes.
      add_fix({LineFix::Kind::kRewriteCount, change.line, change.says});
      if (change.walk_told) {
        ++errors_;
        amend(change.line, Amend::What::kKeepCountFinding, change.level);
        return;
      }
      Finding wide = at_line(FindingKind::kCountMissing, change.line, change.level);
      wide.count = change.kept;
      wide.excerpt = change.excerpt;
      wide.full_width = true;
      add_finding(wide);
      return;
    }
    case Change::Kind::kEmptyName:
      add_finding(at_line(FindingKind::kEmptyName, change.line, change.level));
      return;
    case Change::Kind::kOtherLevel:
      // This kind and the two after it ask for no fix and add no finding; they only change what
      // becomes of the walk's findings at the line.
      amend(change.line, Amend::What::kOtherLevel, change.level);
      return;
    case Change::Kind::kNoName:
      amend(change.line, Amend::What::kNotAName, change.level);
      return;
    case Change::Kind::kCountAsName:
      amend(change.line, Amend::What::kNotACount, change.level);
      return;
  }
}

void CountExplanation::add_college_count(std::int64_t line, Count says, std::int64_t follow,
                                         bool full_width) {
  if (full_width) {
    // Its digits were taken as they stand, before the colleges were known:
    // the count off is told in their place, and written anew once.
    findings_.forget_if([&](const Finding& f) {
      const bool wide = f.line == line && f.kind == FindingKind::kCountMissing;
      // The finding taken back no longer counts, as the one added below replaces it.
      if (wide) --errors_;
      return wide;
    });
    for (std::size_t i = 0; i < amends_size_; ++i) {
      if (amends_[i].line == line && amends_[i].what == Amend::What::kKeepCountFinding) {
        // The last amend fills the gap, which is allowed because amends are in no order.
        amends_[i] = amends_[--amends_size_];
        --errors_;
        break;
      }
    }
    for (std::size_t i = 0; i < fixes_size_; ++i) {
      if (fixes_[i].line == line) {
        std::copy(fixes_ + i + 1, fixes_ + fixes_size_, fixes_ + i);
        --fixes_size_;
        break;
      }
    }
  }
  add_fix({full_width ? LineFix::Kind::kRewriteCount : LineFix::Kind::kWriteCount, line, follow});
  Finding off = at_line(FindingKind::kCountOff, line, Level::kCollege);
  off.count = says;
  off.lines = follow;
  off.count_line = line;
  add_finding(off);
}

void CountExplanation::add_lines_after_end(std::int64_t first, std::int64_t span,
                                           std::int64_t to_end, bool names_only,
                                           std::int64_t count_line, std::int64_t departments) {
  if (names_only && count_line != 0) {
    Finding after = at_line(FindingKind::kNamesAfterEnd, count_line, Level::kDepartment);
    after.lines = span;
    after.from_line = first;
    after.follow = departments + span;
    add_finding(after);
    return;
  }
  Finding ignored = at_line(FindingKind::kLinesIgnored, first, Level::kSchool);
  ignored.lines = to_end;
  add_finding(ignored);
}

void CountExplanation::finish() { findings_.sort_by_line(); }

void CountExplanation::add_finding(const Finding& finding) {
  if (severity_of(finding.kind) == Severity::kError) ++errors_;
  findings_.add(finding);
}

void CountExplanation::add_fix(const LineFix& fix) {
  // Changes come nearly in line order: a count is known to be off only once
  // its college is over, after the blank lines removed inside it. The first
  // by line are kept.
  if (fix.line <= fixes_after_) return;
  if (fixes_size_ == LineFixes::kMaxFixes) {
    fixes_overflowed_ = true;
    const bool goes_in = fix.line < fixes_[fixes_size_ - 1].line;
    const LineFix out = goes_in ? fixes_[--fixes_size_] : fix;
    if (first_left_out_.line == 0 || out.line < first_left_out_.line) first_left_out_ = out;
    if (!goes_in) return;
  }
  std::size_t at = fixes_size_;
  // Moves later fixes up until the place is found. Fixes mostly come in order, so this loop seldom
  // runs far.
  while (at > 0 && fix.line < fixes_[at - 1].line) {
    fixes_[at] = fixes_[at - 1];
    --at;
  }
  fixes_[at] = fix;
  ++fixes_size_;
}

void CountExplanation::amend(std::int64_t line, Amend::What what, Level level) {
  // The first by line: only the walk's findings, on the first lines, need them.
  if (amends_size_ == kMaxAmends) {
    // The amend furthest down the file gives up its place, unless the new line lies even further
    // down.
    Amend* last = std::max_element(amends_, amends_ + kMaxAmends,
                                   [](const Amend& a, const Amend& b) { return a.line < b.line; });
    if (last->line < line) return;
    *last = {line, what, level};
    return;
  }
  amends_[amends_size_++] = {line, what, level};
}

const CountExplanation::Amend* CountExplanation::amend_at(std::int64_t line) const {
  for (std::size_t i = 0; i < amends_size_; ++i) {
    if (amends_[i].line == line) return &amends_[i];
  }
  return nullptr;
}

bool CountExplanation::removes(std::int64_t line) const {
  const LineFix* end = fixes_ + fixes_size_;
  // Works only because add_fix() keeps the fixes sorted by line.
  const LineFix* at = std::lower_bound(
      fixes_, end, line, [](const LineFix& fix, std::int64_t l) { return fix.line < l; });
  return at != end && at->line == line && at->kind == LineFix::Kind::kRemoveBlankLine;
}

void CountExplanation::apply(FindingList& findings, LineFixes& fixes) const {
  const auto structure_wrong = [](const Finding& f) {
    return f.kind == FindingKind::kCountMissing || f.kind == FindingKind::kCountOutOfRange ||
           f.kind == FindingKind::kNamesOwed || f.kind == FindingKind::kCountAtEnd;
  };
  if (errors_ == 0 && findings.any_kept(structure_wrong)) return;

  // Returning true forgets the finding; a false keeps it, with any change made to it here.
  findings.forget_if([&](Finding& f) {
    const Amend* amended = amend_at(f.line);
    const auto is = [&](Amend::What what) { return amended != nullptr && amended->what == what; };
    switch (f.kind) {
      case FindingKind::kCountMissing:
      case FindingKind::kCountOutOfRange:
        return !is(Amend::What::kKeepCountFinding);
      case FindingKind::kNamesOwed:
      case FindingKind::kCountAtEnd:
      case FindingKind::kCountBeyondFile:
      case FindingKind::kLinesIgnored:
        return true;
      case FindingKind::kEmptyName:
        // A removed blank line gets a finding of its own below, so the walk's empty name would
        // tell the same line twice.
        if (removes(f.line) || is(Amend::What::kNotAName)) return true;
        if (is(Amend::What::kOtherLevel)) f.level = amended->level;
        return false;
      case FindingKind::kTextAfterCount:
      case FindingKind::kNegativeCount:
        return is(Amend::What::kNotACount);
      default:
        return false;
    }
  });

  // The summary also counts findings that were not held. With 300 errors counted and 200 held, 200
  // are added one by one and the other 100 only as a number. One kind stands for all such errors
  // and one for all such warnings, so the totals stay right although the kinds of the rest are not
  // told.
  CheckSummary shown;
  for (const Finding& f : findings_) {
    findings.add(f);
    (severity_of(f.kind) == Severity::kError ? shown.errors : shown.warnings) += 1;
  }
  const CheckSummary& all = findings_.summary();
  findings.count_only(Finding(FindingKind::kCountOff), all.errors - shown.errors);
  findings.count_only(Finding(FindingKind::kEmptyName), all.warnings - shown.warnings);

  // The findings are already in place here; only the fixes are held back.
  if (!certain()) return;
  for (std::size_t i = 0; i < fixes_size_; ++i) fixes.add(fixes_[i]);
  // One more than there is room for: the list says it is not complete.
  if (fixes_overflowed_) fixes.add(first_left_out_);
}

}  // namespace orglist
