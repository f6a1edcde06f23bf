/*
 * Sorts finding kinds into classes and keeps the findings in a fixed array without allocating.
 * Every finding is counted as it is added, but only some are kept; a full list gives up its last
 * ordinary finding for an earlier or a structural one. `sort_by_line` has to run before the list
 * is iterated, because iteration stops after the first kMaxShown entries.
 */
#include "check/check_findings.h"

#include <cstring>
#include <utility>

#include "encoding/big5.h"

namespace orglist {

Severity severity_of(FindingKind kind) {
  switch (kind) {
    case FindingKind::kEmptyName:
    case FindingKind::kLeadingBlanks:
    case FindingKind::kTrailingBlanks:
    case FindingKind::kTextAfterCount:
    case FindingKind::kNegativeCount:
    case FindingKind::kCountBeyondFile:
    case FindingKind::kUnmappedPair:
    case FindingKind::kLinesIgnored:
    case FindingKind::kUnreadAfterWalk:
    case FindingKind::kStrayUtf8Mark:
    case FindingKind::kQuestionMark:
    case FindingKind::kNamesAfterEnd:
      return Severity::kWarning;
    // A kind not listed above counts as an error, so a new warning has to be added to the list.
    default:
      return Severity::kError;
  }
}

void Excerpt::take(const unsigned char* text, std::size_t text_size, bool more_follows) {
  size = 0;
  while (size < text_size) {
    const std::size_t length = big5_character_length(text + size, text_size - size);
    // A lead byte last in a text that goes on may lack its second byte here.
    const bool maybe_half =
        length == 1 && more_follows && size + 1 == text_size && is_big5_lead(text[size]);
    // Stops before a character that would not fit whole: with 39 bytes taken, a pair would need 41
    // of the 40, so the excerpt ends at 39.
    if (size + length > kMaxBytes || maybe_half) break;
    size += length;
  }
  std::memcpy(bytes, text, size);
  cut = size < text_size || more_follows;
}

bool is_structural(FindingKind kind) {
  switch (kind) {
    case FindingKind::kCountMissing:
    case FindingKind::kNamesOwed:
    case FindingKind::kCountAtEnd:
    case FindingKind::kCountBeyondFile:
    case FindingKind::kLinesIgnored:
      return true;
    default:
      return false;
  }
}

bool is_in_characters(FindingKind kind) {
  switch (kind) {
    case FindingKind::kNameTooLong:
    case FindingKind::kNulInName:
    case FindingKind::kNotBig5:
    case FindingKind::kUnmappedPair:
    case FindingKind::kLackingCharacter:
    case FindingKind::kMalformedInput:
      return true;
    default:
      return false;
  }
}

bool is_judged_on_explanation(FindingKind kind) {
  switch (kind) {
    case FindingKind::kLeadingBlanks:
    case FindingKind::kTrailingBlanks:
    case FindingKind::kQuestionMark:
      return true;
    default:
      return is_in_characters(kind);
  }
}

std::size_t FindingList::unpinned() const {
  std::size_t count = 0;
  for (std::size_t i = 0; i < kept_; ++i) count += is_structural(kept_findings_[i].kind) ? 0 : 1;
  return count;
}

void FindingList::add(const Finding& finding) {
  (severity_of(finding.kind) == Severity::kError ? summary_.errors : summary_.warnings) += 1;
  const std::int64_t order = found_++;
  const bool pinned = is_structural(finding.kind);
  // Ordinary findings fill at most 50 of the 58 places; the other 8 are left to structural ones.
  if (kept_ < kMaxKept && (pinned || unpinned() < kMaxShown)) {
    kept_findings_[kept_] = finding;
    order_[kept_++] = order;
    return;
  }
  // Full: it takes the place of the last kept by line, if it stands before.
  std::size_t last = kMaxKept;
  for (std::size_t i = 0; i < kept_; ++i) {
    if (is_structural(kept_findings_[i].kind)) continue;
    if (last == kMaxKept || kept_findings_[i].line > kept_findings_[last].line ||
        (kept_findings_[i].line == kept_findings_[last].line && order_[i] > order_[last])) {
      last = i;
    }
  }
  if (last == kMaxKept || (!pinned && kept_findings_[last].line <= finding.line)) return;
  kept_findings_[last] = finding;
  order_[last] = order;
}

void FindingList::count_only(const Finding& finding, std::int64_t times) {
  (severity_of(finding.kind) == Severity::kError ? summary_.errors : summary_.warnings) += times;
}

void FindingList::sort_by_line() {
  // An insertion sort, without a buffer of its own.
  const auto before = [&](std::size_t a, std::size_t b) {
    // `order_` breaks ties, as replacement in `add` leaves the array out of the order found; both
    // arrays must be swapped together.
    return kept_findings_[a].line < kept_findings_[b].line ||
           (kept_findings_[a].line == kept_findings_[b].line && order_[a] < order_[b]);
  };
  for (std::size_t i = 1; i < kept_; ++i) {
    for (std::size_t j = i; j > 0 && before(j, j - 1); --j) {
      std::swap(kept_findings_[j - 1], kept_findings_[j]);
      std::swap(order_[j - 1], order_[j]);
    }
  }
}

}  // namespace orglist
