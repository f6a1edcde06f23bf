#include "io/language.h"

#include <cstring>
#include <string_view>

#include "io/ascii_case.h"

namespace orglist {
namespace {

// The language part of a locale name: up to its codeset or modifier.
std::string_view language_part(std::string_view name) {
  return name.substr(0, name.find_first_of(".@"));
}

// The locale that stands for the program's own untranslated words. Only
// these two names: C.UTF-8 is a locale like any other, as the C library has it.
bool is_c_locale(std::string_view name) { return name == "C" || name == "POSIX"; }

// English needs no catalog, so it ends the search for one.
bool is_english(std::string_view name) {
  const std::string_view language = language_part(name);
  return same_ignoring_case(language.substr(0, 2), "en") &&
         (language.size() == 2 || language[2] == '_' || language[2] == '-');
}

}  // namespace

bool names_traditional_chinese(const char* name) {
  const std::string_view language = language_part(name);
  if (language.size() < 5 || !same_ignoring_case(language.substr(0, 2), "zh") ||
      (language[2] != '_' && language[2] != '-')) {
    return false;
  }
  // zh_TW, zh_HK, zh_MO; zh_Hant and zh_Hant_TW.
  const std::string_view rest = language.substr(3);
  const std::string_view first = rest.substr(0, rest.find_first_of("_-"));
  return same_ignoring_case(first, "TW") || same_ignoring_case(first, "HK") ||
         same_ignoring_case(first, "MO") || same_ignoring_case(first, "Hant");
}

Language language_from_settings(const char* (*variable)(const char* name)) {
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = variable(name);
    if (value != nullptr && value[0] != '\0') {
      locale = value;
      break;
    }
  }
  if (locale == nullptr || is_c_locale(locale)) return Language::kEnglish;
  if (const char* list = variable("LANGUAGE"); list != nullptr && list[0] != '\0') {
    std::string_view rest = list;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
      char copy[64] = {};
      if (entry.empty() || entry.size() >= sizeof copy) continue;
      std::memcpy(copy, entry.data(), entry.size());
      if (names_traditional_chinese(copy)) return Language::kChinese;
      if (is_english(entry)) return Language::kEnglish;
    }
    return Language::kEnglish;  // no entry the program speaks: its own words
  }
  return names_traditional_chinese(locale) ? Language::kChinese : Language::kEnglish;
}

}  // namespace orglist
