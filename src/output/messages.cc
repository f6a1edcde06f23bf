/*
 * Looks up a message's translation by its English text and fills values into the result. tr() and
 * tr_plural() settle the language first, hand the English straight back to an English user, and
 * otherwise go through find(). write() is static and looks nothing up, so its format has to be
 * translated before it gets there.
 */
#include "output/messages.h"

#include <cstring>

namespace orglist {

const CatalogEntry* Messages::find(const char* msgid) const {
  for (const CatalogEntry& entry : catalog_) {
    if (std::strcmp(entry.msgid, msgid) == 0) return &entry;
  }
  return nullptr;
}

void MessageArg::write_to(TextOutput& out) const {
  switch (kind_) {
    case Kind::kNumber:
      out.write_number(number_);
      break;
    case Kind::kNative:
      out.write_native(bytes_);
      break;
    case Kind::kText:
      out.write_utf8(bytes_);
      break;
  }
}

Language Messages::language() const {
  // Const, yet the first call stores its answer in the mutable fields. The constructors that take
  // a Language set chosen_ themselves, so settings_ stays null there and is not read.
  if (!chosen_) {
    language_ = settings_ != nullptr ? settings_->user_language() : Language::kEnglish;
    chosen_ = true;
  }
  return language_;
}

const char* Messages::tr(const char* msgid) const {
  if (language() == Language::kEnglish) return msgid;
  const CatalogEntry* entry = find(msgid);
  // The fallback is the caller's own pointer, so the result may live no longer than msgid does.
  return entry != nullptr && entry->msgstr[0] != '\0' ? entry->msgstr : msgid;
}

const char* Messages::tr_plural(const char* singular, const char* plural, std::uint64_t n) const {
  const char* english = n == 1 ? singular : plural;
  if (language() == Language::kEnglish) return english;
  // Chinese has one form for every number.
  const CatalogEntry* entry = find(singular);
  return entry != nullptr && entry->msgstr[0] != '\0' ? entry->msgstr : english;
}

void Messages::write(TextOutput& out, std::string_view format,
                     std::initializer_list<MessageArg> args) {
  std::size_t next = 0;
  std::size_t from = 0;
  std::size_t i = 0;
  while (i < format.size()) {
    // A lone % at the very end starts no conversion and stays in the text.
    if (format[i] != '%' || i + 1 == format.size()) {
      ++i;
      continue;
    }
    out.write_utf8(format.substr(from, i - from));
    std::size_t at = i + 1;
    if (format[at] == '%') {
      out.write_plain("%");
      from = i = at + 1;
      continue;
    }
    std::size_t index = next++;
    std::size_t digits = at;
    while (digits < format.size() && format[digits] >= '0' && format[digits] <= '9') ++digits;
    // For "%2$d" the digits give 2, less one is index 1, the second argument.
    if (digits > at && digits < format.size() && format[digits] == '$') {
      index = 0;
      for (std::size_t k = at; k < digits; ++k) index = index * 10 + (format[k] - '0');
      index -= 1;
      at = digits + 1;
    }
    // The conversion letter (s or d) tells translators' tools what stands
    // there; the value itself knows how it is written.
    if (at < format.size()) ++at;
    // A number beyond the arguments writes nothing; "%0$s" wraps index round to a huge value and
    // is dropped here too.
    if (index < args.size()) args.begin()[index].write_to(out);
    from = i = at;
  }
  out.write_utf8(format.substr(from));
}

}  // namespace orglist
