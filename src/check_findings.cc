/*
 * Ranks findings as errors or warnings, copies line excerpts without splitting a character, and
 * collects findings in a fixed array. The totals go on counting once the array is full, so they
 * can exceed the number of findings kept.
 */
#include "check_findings.h"

#include <cstring>
#include <utility>

#include "big5.h"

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
      return Severity::kWarning;
    // A kind not listed above counts as an error, so a new warning kind has to be added to the
    // list.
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
    // Stops before a character that would not fit whole, so `size` never passes kMaxBytes and the
    // copy below stays inside `bytes`.
    if (size + length > kMaxBytes || maybe_half) break;
    size += length;
  }
  std::memcpy(bytes, text, size);
  cut = size < text_size || more_follows;
}

void FindingList::add(const Finding& finding) {
  (severity_of(finding.kind) == Severity::kError ? summary_.errors : summary_.warnings) += 1;
  // The totals are already raised here; a finding without room is counted but its details are
  // dropped.
  if (kept_ < kMaxKept) kept_findings_[kept_++] = finding;
}

// Raises the totals by `times` without keeping an entry.
void FindingList::count_only(const Finding& finding, std::int64_t times) {
  (severity_of(finding.kind) == Severity::kError ? summary_.errors : summary_.warnings) += times;
}

void FindingList::sort_by_line() {
  // An insertion sort: stable, and without a buffer of its own.
  for (std::size_t i = 1; i < kept_; ++i) {
    // The strict comparison leaves findings of the same line in the order they were added.
    for (std::size_t j = i; j > 0 && kept_findings_[j - 1].line > kept_findings_[j].line; --j) {
      std::swap(kept_findings_[j - 1], kept_findings_[j]);
    }
  }
}

}  // namespace orglist
