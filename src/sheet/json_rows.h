// The rows of an organisation in the JSON that --format=json writes, and
// nothing else: {"school": "…", "colleges": [{"name": "…", "departments":
// ["…", …]}, …]}, its keys in that order, blanks anywhere between tokens.
// Strings may hold every escape of JSON; a character that code page 950
// lacks, escaped as \uXXXX, reads as ?. Without a byte order mark, JSON is
// read as UTF-8 (organisation_input.h).
#ifndef ORGLIST_SHEET_JSON_ROWS_H_
#define ORGLIST_SHEET_JSON_ROWS_H_

#include <cstddef>
#include <cstdint>

#include "io/byte_stream.h"
#include "sheet/sheet_rows.h"
#include "sheet/sheet_text.h"

namespace orglist {

class JsonRows final : public SheetRows {
 public:
  // Reads the Big5 text of `text`, which stays the caller's.
  explicit JsonRows(ByteSource& text) : text_(text, false) {}

  bool next(SheetRow& row) override;
  const SheetProblem& problem() const override { return problem_; }

 private:
  enum class State : unsigned char { kStart, kColleges, kDepartments, kEnd };
  static constexpr int kEnd = SheetText::kEnd;

  int peek() { return text_.peek(); }
  int get();
  // Past blanks, the next character, not taken.
  int next_token();
  bool expect(char c, const char* what);
  bool key(const char* name);
  bool string(SheetCell& cell, const char* what);
  bool fail(const char* expected);
  void make_row(SheetRow& row, bool with_department);

  SheetText text_;
  std::int64_t line_ = 1;
  std::int64_t column_ = 1;

  State state_ = State::kStart;
  bool any_college_ = false;
  bool any_department_ = false;
  SheetCell school_;
  SheetCell college_;
  SheetCell department_;
  std::int64_t college_row_ = 0;
  std::int64_t department_row_ = 0;
  SheetProblem problem_;
};

}  // namespace orglist

#endif  // ORGLIST_SHEET_JSON_ROWS_H_
