// The words the check's messages share: the names of the levels, what the
// listing makes of a count it cannot read, a quoted excerpt of a line.
#ifndef ORGLIST_CHECK_MESSAGE_WORDS_H_
#define ORGLIST_CHECK_MESSAGE_WORDS_H_

#include <cstdint>

#include "check/check_findings.h"
#include "organisation/walk.h"
#include "output/messages.h"
#include "output/text_output.h"

namespace orglist {

// A text of the program's own, in UTF-8, as the argument of a message.
inline MessageArg text_arg(const char* utf8) { return MessageArg::text(utf8); }

// The words for the levels of the organisation, in the messages' language.
struct LevelWords {
  const Messages& messages;

  const char* plural(Level level) const;
  const char* singular(Level level) const;
  const char* name_of(Level level) const;
  // name_of(level), as the argument of a message.
  MessageArg name_arg(Level level) const { return text_arg(name_of(level)); }
  // What the listing makes of a count it cannot read, which keeps `kept`.
  const char* failed_count_effect(Level level, std::int64_t kept) const;
};

// The number that picks a message's singular or plural form. A negative
// count takes the plural, as 1 is the only number that does not.
inline std::uint64_t count_form(std::int64_t n) { return static_cast<std::uint64_t>(n); }

// The excerpt in quotes ("" in English, 「」 in Chinese), "..." after it
// when the line goes on. A TAB is spelled out as well, so that the quote
// shows where one stands.
void write_quoted(TextOutput& out, const Messages& messages, const Excerpt& excerpt);

}  // namespace orglist

#endif  // ORGLIST_CHECK_MESSAGE_WORDS_H_
