// What a line of the organisation file looks like to the count diagnosis
// (count_diagnosis.h): blank, a number (alone or before text) or a name, and
// what the walk read it as, where the walk read it. The check notes every
// line so, in order, as it reads the file once.
#ifndef ORGLIST_CHECK_LINE_SHAPE_H_
#define ORGLIST_CHECK_LINE_SHAPE_H_

#include <cstddef>
#include <cstdint>

#include "organisation/count_syntax.h"
#include "organisation/walk.h"

namespace orglist {

enum class LineShape : unsigned char {
  kBlank,
  kName,
  kNumber,          // a number alone
  kNumberThenText,  // a number, then text: a count with a comment, or a name such as 5G通訊學程
};

inline bool is_number(LineShape shape) {
  return shape == LineShape::kNumber || shape == LineShape::kNumberThenText;
}

// How a line reads to the walk where a count is due: blank, a number (alone
// or before text), or a name. `value` and `in_range` tell the number, when it
// is one; `apart`, where given, whether blanks stand between the number and
// the text after it. Where `full_width` is given, a number typed in
// full-width digits (count_syntax.h), which the reader does not take, is a
// number too, and `full_width` says so.
LineShape shape_of(const unsigned char* bytes, std::size_t size, Count& value, bool& in_range,
                   bool* apart = nullptr, bool* full_width = nullptr);

// Whether a line that holds no number may be a count written wrongly: a few
// bytes, with no Chinese character but full-width digits, spaces and signs
// and the Chinese numerals ("x5", "２", "三"). A line with other Chinese
// characters is a name, wherever it stands. `cut`: the line goes on past
// the `size` bytes at `bytes`.
bool may_be_count(const unsigned char* bytes, std::size_t size, bool cut);

// What the walk read a line as. The walk reads a line once, from the file's
// start to where it ends; lines it passed over before a count, and lines
// after it ended, are kNot.
enum class Walked : unsigned char {
  kNot,
  kName,         // a name of `walked_level`
  kCount,        // a count that it read
  kCountUnread,  // where a count was due, a line that is no number or out of range
};

struct NotedLine {
  std::int64_t number = 0;  // counted from 1
  LineShape shape = LineShape::kBlank;
  Count value = 0;  // of a number
  bool in_range = true;
  // kNumberThenText: blanks stand between the number and the text, as after
  // a count with a comment ("3 個學系"); a name that starts with digits has
  // none ("5G通訊學程").
  bool text_apart = false;
  bool full_width = false;  // a number typed in full-width digits, which the walk cannot read
  Walked walked = Walked::kNot;
  Level walked_level = Level::kSchool;
  // The first bytes of the line, for a message to quote should the line be
  // taken for a count that is no number; `text_cut` when the line goes on.
  // None where they are not known: then the line may be a count.
  const unsigned char* text = nullptr;
  std::size_t text_size = 0;
  bool text_cut = false;
};

}  // namespace orglist

#endif  // ORGLIST_CHECK_LINE_SHAPE_H_
