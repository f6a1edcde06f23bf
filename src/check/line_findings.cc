#include "check/line_findings.h"

#include "check/check_encoding.h"
#include "encoding/big5.h"
#include "organisation/count_syntax.h"

namespace orglist {
namespace {

Finding make(FindingKind kind, std::int64_t line, Level level = Level::kSchool) {
  Finding finding(kind);
  finding.line = line;
  finding.level = level;
  return finding;
}

}  // namespace

void LineFindings::find_in_name(Level level, std::int64_t line, const unsigned char* bytes,
                                std::size_t size, std::size_t stored) {
  // The file's first line may start with a UTF-8 mark, which is of plain
  // pairs.
  if (line == 1 || !EncodingFindings::is_plain(bytes, size)) {
    encoding_.judge(line, bytes, size, 0);
    encoding_.find_question_mark(level, line, bytes, size);
  }
  if (size < stored) {
    Finding cut = make(FindingKind::kNulInName, line, level);
    cut.column = static_cast<std::int64_t>(size) + 1;
    findings_.add(cut);
  }
  if (size == 0) findings_.add(make(FindingKind::kEmptyName, line, level));
  find_blanks_around(level, line, bytes, size);
}

// Blanks before or after a name are part of it: the listing shows them,
// out of line with the other names, though a clerk rarely means them.
void LineFindings::find_blanks_around(Level level, std::int64_t line, const unsigned char* text,
                                      std::size_t size) {
  // The blanks of a count line: TAB to CR, space, and the full-width space.
  const auto is_blank_at = [&](std::size_t at) {
    return is_blank_byte(text[at]) || wide::is(text + at, size - at, wide::kSpace);
  };
  if (size == 0) return;
  if (is_blank_at(0)) {
    findings_.add(make(FindingKind::kLeadingBlanks, line, level));
    return;
  }
  // No trail byte is an ASCII blank; a full-width space at the end is one
  // only where its first byte starts a character.
  std::size_t last = size - 1;
  if (size >= 2 && wide::is(text + size - 2, 2, wide::kSpace)) {
    for (std::size_t i = 0; i < size; i += big5_character_length(text + i, size - i)) last = i;
  }
  if (is_blank_at(last)) findings_.add(make(FindingKind::kTrailingBlanks, line, level));
}

}  // namespace orglist
