// The program's messages beyond the listing's fixed texts, in the user's
// language. The English text is the key, as in gettext's catalogs; the
// Chinese comes from po/zh_TW.po. Mark every message with tr() or
// tr_plural(), so that the catalog's template (po/orglist.pot) is made from
// the code and the build can tell when a message is missing from it.
//
// A message may stand for values with %s and %d, or %1$s and %2$d where a
// translation puts them in another order.
#ifndef ORGLIST_OUTPUT_MESSAGES_H_
#define ORGLIST_OUTPUT_MESSAGES_H_

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "io/language.h"
#include "output/message_catalog.h"
#include "output/text_output.h"

namespace orglist {

// Marks a message that is translated later, where it is used: for tables
// and for messages handed on before their language is known.
constexpr const char* N_(const char* msgid) { return msgid; }

// A value that a message's %s or %d stands for.
class MessageArg {
 public:
  enum class Kind { kNumber, kNative, kText };

  // A number, written in decimal.
  MessageArg(std::int64_t number)
      : kind_(Kind::kNumber), number_(number) {}  // NOLINT: a number is a value
  MessageArg(int number) : MessageArg(static_cast<std::int64_t>(number)) {}  // NOLINT

  // Bytes the system gave, such as a file name: written as they are.
  static MessageArg native(std::string_view bytes) { return {Kind::kNative, bytes}; }
  // Words of the program's own in UTF-8, translated already.
  static MessageArg text(std::string_view utf8) { return {Kind::kText, utf8}; }

  void write_to(TextOutput& out) const;

 private:
  MessageArg(Kind kind, std::string_view bytes) : kind_(kind), bytes_(bytes) {}

  Kind kind_;
  std::int64_t number_ = 0;
  std::string_view bytes_;
};

class Messages {
 public:
  // The language is asked of `settings` only when the first message is
  // translated, so that a run that says nothing never looks for it.
  explicit Messages(LanguageSettings& settings) : settings_(&settings) {}
  explicit Messages(Language language) : language_(language), chosen_(true) {}
  // Translates from `catalog` instead of the program's own.
  Messages(Language language, std::span<const CatalogEntry> catalog)
      : language_(language), chosen_(true), catalog_(catalog) {}

  Language language() const;

  // `msgid` in the user's language, as UTF-8.
  const char* tr(const char* msgid) const;

  // The form for `n` of a message with a singular and a plural.
  const char* tr_plural(const char* singular, const char* plural, std::uint64_t n) const;

  // Writes `format`, translated already, with its %s and %d filled in from
  // `args` in turn, or %1$s and %2$d by their numbers.
  static void write(TextOutput& out, std::string_view format,
                    std::initializer_list<MessageArg> args);

 private:
  const CatalogEntry* find(const char* msgid) const;

  LanguageSettings* settings_ = nullptr;
  mutable Language language_ = Language::kEnglish;
  mutable bool chosen_ = false;
  std::span<const CatalogEntry> catalog_{kChineseCatalog, kChineseCatalogSize};
};

}  // namespace orglist

#endif  // ORGLIST_OUTPUT_MESSAGES_H_
