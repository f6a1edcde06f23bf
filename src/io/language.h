// The language the program's messages are written in, as the user's settings
// ask. The listing's fixed texts (its three labels, "cannot open" and the
// prompt) are the same in every language: callers and files rely on them.
#ifndef ORGLIST_IO_LANGUAGE_H_
#define ORGLIST_IO_LANGUAGE_H_

namespace orglist {

enum class Language {
  kEnglish,
  kChinese,  // Traditional Chinese, in the words of a school office
};

// The language that locale settings ask for, read as gettext reads them:
// unless the locale is C or POSIX (or none is set), LANGUAGE (a list such as
// "zh_TW:en") comes first, each entry in turn until one is a language the
// program speaks; then the locale itself, the first of LC_ALL, LC_MESSAGES
// and LANG that is set. Only the names C and POSIX themselves stand for the
// untranslated locale: C.UTF-8 honours LANGUAGE, as the C library's does.
// zh_TW, zh_HK, zh_MO and zh_Hant (with any codeset or modifier) choose
// Chinese; anything else chooses English. `variable` gives an environment
// variable's value, or null where it is not set.
Language language_from_settings(const char* (*variable)(const char* name));

// Where the language the user's settings ask for is found. The platform is
// one; messages ask it once, when the first message is translated.
class LanguageSettings {
 public:
  virtual Language user_language() { return Language::kEnglish; }

 protected:
  ~LanguageSettings() = default;
};

// Whether `name` (such as "zh_TW.UTF-8" or "zh-Hant") names Traditional Chinese.
bool names_traditional_chinese(const char* name);

}  // namespace orglist

#endif  // ORGLIST_IO_LANGUAGE_H_
