// What the check finds, as small records: the kind of finding, its line and
// the few numbers and bytes its message quotes. They are kept in a fixed list
// (the first 50 by line, whenever they were found; the rest are only counted)
// and written in line order once the whole file is read; their texts are in
// check_messages.h.
#ifndef ORGLIST_CHECK_CHECK_FINDINGS_H_
#define ORGLIST_CHECK_CHECK_FINDINGS_H_

#include <cstddef>
#include <cstdint>

#include "organisation/walk.h"

namespace orglist {

enum class Severity : unsigned char {
  kError,    // the listing would not show what the file means
  kWarning,  // the listing shows it, but it was probably not meant
};

// The numbers each kind quotes are named beside it.
enum class FindingKind : unsigned char {
  kNameTooLong,        // level, length
  kNulInName,          // level, column
  kEmptyName,          // level
  kLeadingBlanks,      // level: a name that starts with spaces, TABs or full-width spaces
  kTrailingBlanks,     // level: a name that ends with them
  kSchoolMissing,      // the data ends before the school name
  kSchoolUnreadable,   // reading failed before the school name
  kNamesOwed,          // level, count (called for), listed, lines (the listing writes empty)
  kNamesUnreadable,    // the same as kNamesOwed, and count_line
  kCountMissing,       // level, count (kept), excerpt, full_width, reads_as_name
  kCountOutOfRange,    // level, count (kept)
  kCountUnreadable,    // level, count (kept)
  kCountAtEnd,         // level, count (kept)
  kTooMuchAfterCount,  // level, length
  kTextAfterCount,     // level, excerpt
  kNegativeCount,      // level, count
  kCountBeyondFile,    // level, count, lines (the file holds)
  kByteOrderMark,
  kUtf8Text,       // the first line found to be UTF-8
  kUtf8TextAgain,  // every later one
  kNotBig5,        // bytes[0], column, lone_lead
  kUnmappedPair,   // bytes[0..1], column
  kLinesIgnored,   // lines
  kDataAfterEofByte,
  kUnreadAfterWalk,  // reading failed after the walk was over
  // Read in another encoding and converted to Big5 (input_encoding.h):
  kLackingCharacter,  // code, column: a character code page 950 lacks, read as "?"
  kMalformedInput,    // bytes[0..size), column: not the encoding read in, read as "?"
  kStrayUtf8Mark,     // a UTF-8 byte order mark before Big5 text, left out
  kQuestionMark,      // level, column: a "?" in a name, where an editor may have lost a character
  // The counts and blank lines that put every later line off, found once the
  // whole file is read (count_diagnosis.h):
  kCountOff,   // level, count (what it says), lines (what follows), count_line
  kBlankLine,  // level: a blank line where a name of the level is due; it goes
  // Names alone after the last department the counts call for: notes, or
  // departments that the last count missed.
  kNamesAfterEnd,  // count (what it says), lines (how many follow), from_line, follow
};

Severity severity_of(FindingKind kind);

// Whether `kind` tells of the file's structure as the walk read it, which the
// count diagnosis takes back once it finds the count that put the walk off.
// The walk ends at the first of them, so a file holds only a few.
bool is_structural(FindingKind kind);

// Whether `kind` is an error in a line's own characters (a character the
// encoding lacks or that is no text, a NUL, a name too long), which no count
// or blank line mends: a person mends it by hand, and the structure of the
// file reads as meant all the same.
bool is_in_characters(FindingKind kind);

// Whether `kind` is found in a line's own text, in the role the line has
// (a name of a level): once the counts that put the file off are known, it
// is judged on the file as they explain it (app/file_check.h).
bool is_judged_on_explanation(FindingKind kind);

// A few bytes of a line that a message quotes: whole characters only.
struct Excerpt {
  static constexpr std::size_t kMaxBytes = 40;

  // Takes the whole Big5 characters at the front of the `size` bytes at
  // `text` that fit; `more_follows` says that the text goes on past them.
  void take(const unsigned char* text, std::size_t size, bool more_follows);

  unsigned char bytes[kMaxBytes] = {};
  std::size_t size = 0;
  bool cut = false;  // the text goes on past the excerpt
};

// One finding. Which fields a kind fills is said beside the kind above; a
// field means the same wherever it is filled.
struct Finding {
  explicit Finding(FindingKind what = FindingKind::kSchoolMissing) : kind(what) {}

  FindingKind kind;
  std::int64_t line = 0;         // where it is found (for kNamesAfterEnd, the last count's line)
  Level level = Level::kSchool;  // of the name, or of the count, the line holds or is due
  std::int64_t count = 0;        // the count as written, or the one the listing keeps
  std::int64_t listed = 0;       // names the listing shows of those a count calls for
  std::int64_t lines = 0;        // lines that follow, that the file holds, or that are ignored
  std::int64_t length = 0;       // bytes of a name, or after a count
  std::int64_t characters = -1;  // of a name over the limit, where the whole line was seen
  std::int64_t column = 0;       // the byte of the line it stands at, from 1
  std::int64_t count_line = 0;   // the line of the count it concerns
  std::int64_t from_line = 0;    // the first line of those that follow
  std::int64_t follow = 0;       // the count the names that follow call for
  unsigned char bytes[4] = {};   // the bytes it quotes: not Big5, or not the encoding read in
  std::uint8_t bytes_size = 0;
  char32_t code = 0;           // a character code page 950 lacks
  bool lone_lead = false;      // kNotBig5: a Big5 lead byte without its second byte
  bool full_width = false;     // kCountMissing: the count is typed in full-width digits
  bool reads_as_name = false;  // kCountMissing: the line holds what can be no count
  Excerpt excerpt;             // what the line holds, as the message quotes it
};

// How many errors and warnings were found, shown or not.
struct CheckSummary {
  std::int64_t errors = 0;
  std::int64_t warnings = 0;
};

class FindingList {
 public:
  // How many findings are shown: the first by line.
  static constexpr std::size_t kMaxShown = 50;

  // Counts `finding`, and keeps it while it is among the first kMaxShown by
  // line. Findings of the file's structure, of which a file has only a few,
  // are kept wherever they stand, as the count diagnosis may take them back.
  void add(const Finding& finding);

  // Counts `times` findings like `finding` without keeping them: the many
  // that were not kept.
  void count_only(const Finding& finding, std::int64_t times);

  const CheckSummary& summary() const { return summary_; }

  // How many findings are counted but not shown.
  std::int64_t not_shown() const {
    return summary_.errors + summary_.warnings - static_cast<std::int64_t>(shown());
  }

  // Forgets the kept findings that `unsaid` holds true for, as if never
  // found; it may amend those it keeps.
  template <typename Predicate>
  void forget_if(Predicate unsaid) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < kept_; ++i) {
      if (!unsaid(kept_findings_[i])) {
        kept_findings_[kept] = kept_findings_[i];
        order_[kept++] = order_[i];
        continue;
      }
      (severity_of(kept_findings_[i].kind) == Severity::kError ? summary_.errors
                                                               : summary_.warnings) -= 1;
    }
    kept_ = kept;
  }

  // Whether any kept finding is one that `found` holds true for.
  template <typename Predicate>
  bool any_kept(Predicate found) const {
    for (std::size_t i = 0; i < kept_; ++i) {
      if (found(kept_findings_[i])) return true;
    }
    return false;
  }

  // Puts the kept findings in line order, those of one line in the order
  // found: some are found only once the end of the file is known.
  void sort_by_line();

  // The findings shown, once sorted.
  const Finding* begin() const { return kept_findings_; }
  const Finding* end() const { return kept_findings_ + shown(); }

 private:
  // Room for the structural findings beside those shown.
  static constexpr std::size_t kMaxKept = kMaxShown + 8;

  std::size_t shown() const { return kept_ < kMaxShown ? kept_ : kMaxShown; }
  std::size_t unpinned() const;

  CheckSummary summary_;
  std::size_t kept_ = 0;
  std::int64_t found_ = 0;
  Finding kept_findings_[kMaxKept];
  std::int64_t order_[kMaxKept] = {};  // when each was found
};

}  // namespace orglist

#endif  // ORGLIST_CHECK_CHECK_FINDINGS_H_
