#include "check/line_findings.h"

#include "check/check_encoding.h"
#include "encoding/big5.h"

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
  find_in_encoding(line, bytes, size, 0);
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
  const auto is_full_width_space = [&](std::size_t at) {
    return at + 1 < size && text[at] == 0xA1 && text[at + 1] == 0x40;
  };
  if (size == 0) return;
  if (text[0] == ' ' || text[0] == '\t' || is_full_width_space(0)) {
    findings_.add(make(FindingKind::kLeadingBlanks, line, level));
    return;
  }
  std::size_t last = 0;  // where the last character starts
  for (std::size_t i = 0; i < size; i += big5_character_length(text + i, size - i)) last = i;
  if (text[last] == ' ' || text[last] == '\t' || is_full_width_space(last)) {
    findings_.add(make(FindingKind::kTrailingBlanks, line, level));
  }
}

void LineFindings::find_in_encoding(std::int64_t line, const unsigned char* bytes, std::size_t size,
                                    std::int64_t column_base) {
  const EncodingIssue issue = find_encoding_issue(bytes, size, line == 1 && column_base == 0);
  const std::int64_t column = column_base + static_cast<std::int64_t>(issue.at) + 1;
  switch (issue.kind) {
    case EncodingIssue::kNone:
      return;
    case EncodingIssue::kByteOrderMark:
      utf8_found_ = true;
      findings_.add(make(FindingKind::kByteOrderMark, line));
      return;
    case EncodingIssue::kUtf8:
      findings_.add(make(utf8_found_ ? FindingKind::kUtf8TextAgain : FindingKind::kUtf8Text, line));
      utf8_found_ = true;
      return;
    case EncodingIssue::kNotBig5: {
      Finding bad = make(FindingKind::kNotBig5, line);
      bad.bytes[0] = bytes[issue.at];
      bad.column = column;
      bad.lone_lead = is_big5_lead(bytes[issue.at]);
      findings_.add(bad);
      return;
    }
    case EncodingIssue::kUnmappedPair: {
      Finding unmapped = make(FindingKind::kUnmappedPair, line);
      unmapped.bytes[0] = bytes[issue.at];
      unmapped.bytes[1] = bytes[issue.at + 1];
      unmapped.column = column;
      findings_.add(unmapped);
      return;
    }
  }
}

}  // namespace orglist
