// How well a reading of the count diagnosis (count_reading.h) explains the
// file: the lower its weight, the better.
//
// Each change weighs one, and so does each line read against its look: a
// number alone, or a count with a comment ("3 個學系"), read as a name; a number followed by text
// read as a count where a count as written, now changed, called for a name, or read as a count to
// be written anew ("5G通訊學程" stays a name); a blank line read as an empty name that no count as
// written calls for. Lines after the end weigh one, all together, as they may be names that a count
// missed. Of readings of the same weight, the better takes fewer counts without a number, then
// fewer numbers alone as names, then fewer numbers followed by text as counts, then has fewer empty
// names, then fewer changes, then fewer notes.
#ifndef ORGLIST_CHECK_COUNT_SCORE_H_
#define ORGLIST_CHECK_COUNT_SCORE_H_

#include <cstdint>

namespace orglist {

struct Score {
  std::int64_t changes = 0;     // counts to write, blank lines to remove, counts without a number
  std::int64_t unreadable = 0;  // of them, counts without a number, which no one change mends
  std::int64_t numbers_as_names = 0;  // numbers alone, or with a comment, read as names
  std::int64_t texted_counts = 0;     // numbers followed by text read as counts
  std::int64_t empty_names = 0;       // blank lines read as names
  std::int64_t notes = 0;             // lines after the end that are not blank
  std::int64_t against_counts = 0;    // numbers with text and empty names no count calls for

  std::int64_t weight() const {
    return changes + numbers_as_names + against_counts + (notes > 0 ? 1 : 0);
  }
};

// Below zero when `a` is better than `b`, zero when they are alike.
inline int compare(const Score& a, const Score& b) {
  const auto order = [](std::int64_t x, std::int64_t y) { return x < y ? -1 : (y < x ? 1 : 0); };
  if (const int c = order(a.weight(), b.weight())) return c;
  if (const int c = order(a.unreadable, b.unreadable)) return c;
  if (const int c = order(a.numbers_as_names, b.numbers_as_names)) return c;
  if (const int c = order(a.texted_counts, b.texted_counts)) return c;
  if (const int c = order(a.empty_names, b.empty_names)) return c;
  if (const int c = order(a.changes, b.changes)) return c;
  return order(a.notes, b.notes);
}

}  // namespace orglist

#endif  // ORGLIST_CHECK_COUNT_SCORE_H_
