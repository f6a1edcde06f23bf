#include "check/check_encoding.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "encoding/big5.h"
#include "encoding/big5_character.h"
#include "encoding/utf8.h"
#include "organisation/count_syntax.h"

namespace orglist {
namespace {

// Whether the bytes are UTF-8 text with at least one character beyond
// ASCII; the last character may be cut short, as a line's sample is.
bool looks_like_utf8(const unsigned char* bytes, std::size_t size) {
  bool beyond_ascii = false;
  for (std::size_t i = 0; i < size;) {
    const Decoded d = decode_utf8(bytes + i, size - i);
    if (d.status == Decoded::Status::kMalformed) return false;
    // Needs no look at `beyond_ascii`: a character cut short began with a lead byte, which is
    // itself beyond ASCII.
    if (d.status == Decoded::Status::kShort) return true;  // right as far as it goes
    beyond_ascii = beyond_ascii || d.size > 1;
    i += d.size;
  }
  return beyond_ascii;
}

// Which bytes may be a Big5 pair's second, as a table: one look-up.
constexpr auto kTrails = [] {
  std::array<bool, 256> trails{};
  for (int b = 0; b < 256; ++b) trails[b] = is_big5_trail(static_cast<unsigned char>(b));
  return trails;
}();

}  // namespace

EncodingIssue find_encoding_issue(const unsigned char* bytes, std::size_t size,
                                  bool at_file_start) {
  if (at_file_start && size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    return {EncodingIssue::kByteOrderMark, 0};
  }
  // ASCII and the common pairs, which need no look-up, pass at once: as
  // nearly every name is of them, they have a loop of their own.
  const bool* const characters_only = leads_of_characters_only();
  std::size_t i = 0;
  while (i < size) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      ++i;
    } else if (characters_only[lead] && i + 1 < size && kTrails[bytes[i + 1]]) {
      i += 2;
    } else {
      break;
    }
  }
  bool unmapped_found = false;
  std::size_t unmapped_at = 0;
  while (i < size) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if (characters_only[lead] && i + 1 < size && kTrails[bytes[i + 1]]) {
      i += 2;
      continue;
    }
    const Big5Character c = big5_character(bytes + i, size - i);
    if (c.kind == Big5Kind::kUnmapped && !unmapped_found) {
      unmapped_found = true;
      unmapped_at = i;
    } else if (!is_valid_big5(c.kind) && c.kind != Big5Kind::kUnmapped) {
      // A lead byte that ends the line has no trail byte to come.
      if (looks_like_utf8(bytes, size)) return {EncodingIssue::kUtf8, 0};
      return {EncodingIssue::kNotBig5, i};
    }
    i += c.size;
  }
  if (unmapped_found) return {EncodingIssue::kUnmappedPair, unmapped_at};
  return {};
}

std::size_t whole_characters(const unsigned char* bytes, std::size_t size, bool cut) {
  // The walk has to start at the front: a trail byte may have the value of a lead byte, so the
  // last byte alone does not tell whether it is half a character.
  std::size_t i = 0;
  while (i < size) {
    const std::size_t length = big5_character_length(bytes + i, size - i);
    if (cut && length == 1 && i + 1 == size && is_big5_lead(bytes[i])) return i;
    i += length;
  }
  return size;
}

void EncodingFindings::judge_big5(std::int64_t line, const unsigned char* bytes, std::size_t size,
                                  std::int64_t column_base) {
  const EncodingIssue issue = find_encoding_issue(bytes, size, line == 1 && column_base == 0);
  if (issue.kind == EncodingIssue::kNone) return;
  Finding found(FindingKind::kNotBig5);
  found.line = line;
  found.column = column_base + static_cast<std::int64_t>(issue.at) + 1;
  switch (issue.kind) {
    case EncodingIssue::kNone:
      return;
    case EncodingIssue::kByteOrderMark:
      utf8_found_ = true;
      found.kind = FindingKind::kByteOrderMark;
      found.column = 0;
      break;
    case EncodingIssue::kUtf8:
      found.kind = utf8_found_ ? FindingKind::kUtf8TextAgain : FindingKind::kUtf8Text;
      found.column = 0;
      utf8_found_ = true;
      break;
    case EncodingIssue::kNotBig5:
      found.bytes[0] = bytes[issue.at];
      found.lone_lead = is_big5_lead(bytes[issue.at]);
      break;
    case EncodingIssue::kUnmappedPair:
      found.kind = FindingKind::kUnmappedPair;
      found.bytes[0] = bytes[issue.at];
      found.bytes[1] = bytes[issue.at + 1];
      break;
  }
  findings_.add(found);
}

void EncodingFindings::find_question_mark(Level level, std::int64_t line,
                                          const unsigned char* bytes, std::size_t size) {
  // No Big5 trail byte is 0x3F: every one of them is a `?`.
  const unsigned char* const end = bytes + size;
  for (const unsigned char* at = bytes;
       (at = static_cast<const unsigned char*>(std::memchr(at, '?', end - at))) != nullptr; ++at) {
    // Counted from `bytes`, so the name has to start its line for the column, and the converter's
    // answer for it, to be right.
    const auto column = static_cast<std::int64_t>(at - bytes) + 1;
    const QuestionMarkOrigin origin = converter_ != nullptr
                                          ? converter_->origin_of_question_mark(line, column)
                                          : QuestionMarkOrigin::kFile;
    // Past the places kept, a `?` may be either: none is said, rather than
    // one that is not so.
    if (origin == QuestionMarkOrigin::kUnknown) return;
    // This one is reported by `add_conversion_findings`; the search goes on for one that the file
    // itself holds.
    if (origin == QuestionMarkOrigin::kConversion) continue;
    Finding lost(FindingKind::kQuestionMark);
    lost.line = line;
    lost.level = level;
    lost.column = column;
    findings_.add(lost);
    // One finding a name is enough, however many `?` follow.
    return;
  }
}

// With 120 places read and 100 of them kept, 100 findings are added and 20 only counted. Both
// kinds used for places are errors, so counting the rest as kMalformedInput puts them in the right
// total.
void add_conversion_findings(FindingList& findings, const ConvertingSource& converter,
                             const UnconvertibleRead& read) {
  if (converter.stray_utf8_mark()) {
    Finding mark(FindingKind::kStrayUtf8Mark);
    mark.line = 1;
    findings.add(mark);
  }
  for (const Unconvertible& place : read.kept) {
    Finding f(place.why == Unconvertible::Why::kLacking ? FindingKind::kLackingCharacter
                                                        : FindingKind::kMalformedInput);
    f.line = place.line;
    f.column = place.column;
    f.code = place.code;
    f.bytes_size = place.size;
    for (std::size_t i = 0; i < place.size && i < sizeof f.bytes; ++i) f.bytes[i] = place.bytes[i];
    findings.add(f);
  }
  // The places past those kept are counted all the same, as errors.
  findings.count_only(Finding(FindingKind::kMalformedInput),
                      static_cast<std::int64_t>(read.count - read.kept.size()));
}

bool is_full_width_digit_or_space(const unsigned char* bytes, std::size_t size) {
  return wide::is_digit_or_space(bytes, size);
}

}  // namespace orglist
