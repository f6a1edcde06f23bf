// The changes to the organisation file that the check is certain of: the
// count lines to write anew (those typed in full-width digits in 0-9) and
// the blank lines to remove, which together make every count meet the names
// under it. They are the data that --fix
// applies; the findings tell the same changes to a person.
#ifndef ORGLIST_CHECK_LINE_FIXES_H_
#define ORGLIST_CHECK_LINE_FIXES_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace orglist {

struct LineFix {
  enum class Kind : unsigned char {
    kWriteCount,       // line `line` is a count that should say `count`
    kRemoveBlankLine,  // line `line` is a blank line that should go
    // Line `line` is a count typed in full-width digits (count_syntax.h); it
    // should say `count`, in 0-9, and nothing else before its line end.
    kRewriteCount,
  };

  bool writes_count() const { return kind != Kind::kRemoveBlankLine; }

  Kind kind = Kind::kWriteCount;
  std::int64_t line = 0;
  std::int64_t count = 0;
};

class LineFixes {
 public:
  // The changes one list holds. A file that needs more is mended a list at a
  // time: the check, run again with start_after(), gives the next ones.
  static constexpr std::size_t kMaxFixes = 1024;

  // Makes the list empty, to hold only the changes after line `line`: those
  // up to it are made already.
  void start_after(std::int64_t line) {
    clear();
    after_line_ = line;
  }
  std::int64_t after_line() const { return after_line_; }

  // Adds `fix`, in line order; false (and the list no longer complete) where
  // there is no room.
  bool add(const LineFix& fix) {
    if (size_ == kMaxFixes) {
      overflowed_ = true;
      return false;
    }
    fixes_[size_++] = fix;
    return true;
  }

  void clear() {
    size_ = 0;
    overflowed_ = false;
  }

  // Whether every change found is here.
  bool complete() const { return !overflowed_; }
  bool empty() const { return size_ == 0 && !overflowed_; }

  std::span<const LineFix> fixes() const { return {fixes_, size_}; }

 private:
  LineFix fixes_[kMaxFixes];
  std::size_t size_ = 0;
  bool overflowed_ = false;
  std::int64_t after_line_ = 0;
};

}  // namespace orglist

#endif  // ORGLIST_CHECK_LINE_FIXES_H_
