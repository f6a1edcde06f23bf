/*
 * Picks translated phrases by level and writes quoted excerpts. The phrases are whole strings for
 * tr(), so a translation can order its words freely, and the quote marks are themselves a
 * translated pattern around %s.
 */
#include "check/message_words.h"

#include <string_view>

namespace orglist {

const char* LevelWords::plural(Level level) const {
  return level == Level::kCollege ? messages.tr("colleges") : messages.tr("departments");
}

const char* LevelWords::singular(Level level) const {
  return level == Level::kCollege ? messages.tr("college") : messages.tr("department");
}

const char* LevelWords::name_of(Level level) const {
  switch (level) {
    case Level::kSchool:
      return messages.tr("the school name");
    case Level::kCollege:
      return messages.tr("a college name");
    case Level::kDepartment:
      break;
  }
  return messages.tr("a department name");
}

const char* LevelWords::failed_count_effect(Level level, std::int64_t kept) const {
  if (level == Level::kCollege) return messages.tr("the listing would list no college");
  // With nothing kept there is no earlier number to repeat, so the other effect is told.
  if (kept > 0) {
    return messages.tr(
        "the listing would repeat the last number of departments read, with empty names, for"
        " this college and every later one");
  }
  return messages.tr(
      "the listing would list this college and every later one with an empty name and no"
      " departments");
}

void write_quoted(TextOutput& out, const Messages& messages, const Excerpt& excerpt) {
  // TRANSLATORS: the quotes around a line's text that a message quotes.
  const std::string_view quotes = messages.tr("\"%s\"");
  // If a translation lacks %s, `at` is npos: substr(0, npos) then writes the whole pattern ahead
  // of the excerpt, and the test further down skips the closing part, where at + 2 would be
  // meaningless.
  const std::size_t at = quotes.find("%s");
  out.write_utf8(quotes.substr(0, at));
  const std::string_view bytes(reinterpret_cast<const char*>(excerpt.bytes), excerpt.size);
  std::size_t from = 0;
  // For "a", TAB, "b" the loop writes a and \x09, and the write after it adds b.
  for (std::size_t tab; (tab = bytes.find('\t', from)) != std::string_view::npos; from = tab + 1) {
    out.write_spelled_out(bytes.substr(from, tab - from));
    out.write("\\x09");
  }
  out.write_spelled_out(bytes.substr(from));
  if (at != std::string_view::npos) out.write_utf8(quotes.substr(at + 2));
  if (excerpt.cut) out.write("...");
}

}  // namespace orglist
