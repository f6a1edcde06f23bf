/*
 * Runs language_from_settings() and names_traditional_chinese() over tables of inputs. The first
 * looks settings up through a function it is given, so the test hands it lookup(), which reads the
 * settings map here instead of the process environment. That map is shared state and must hold a
 * case's settings before the call.
 */
#include "io/language.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace orglist {
namespace {

std::map<std::string, std::string> settings;

// Null stands for a setting that is absent, an empty string for one that is present but empty. The
// pointer is good only until settings is assigned again.
const char* lookup(const char* name) {
  const auto found = settings.find(name);
  return found != settings.end() ? found->second.c_str() : nullptr;
}

TEST(LanguageTest, FollowsTheSettingsAsGettextOrdersThem) {
  // LANGUAGE is a list that overrides the locale unless that is C, POSIX or unset; C.UTF-8 leaves
  // it in force. In fr:zh_HK the fr is passed over and zh_HK gives Chinese, while fr alone gives
  // English even where LANG is zh_TW.
  const struct {
    std::map<std::string, std::string> settings;
    Language expected;
  } cases[] = {
      {{}, Language::kEnglish},
      {{{"LANG", "zh_TW.UTF-8"}}, Language::kChinese},
      {{{"LANG", "zh_TW.Big5"}}, Language::kChinese},
      {{{"LANG", "zh_HK.UTF-8"}}, Language::kChinese},
      {{{"LANG", "zh_MO"}}, Language::kChinese},
      {{{"LANG", "zh_Hant_TW.UTF-8"}}, Language::kChinese},
      {{{"LANG", "zh_CN.UTF-8"}}, Language::kEnglish},
      {{{"LANG", "C"}}, Language::kEnglish},
      {{{"LANG", "en_US.UTF-8"}}, Language::kEnglish},
      {{{"LC_ALL", "zh_TW.UTF-8"}, {"LANG", "en_US.UTF-8"}}, Language::kChinese},
      {{{"LC_MESSAGES", "zh_TW.UTF-8"}, {"LANG", "en_US.UTF-8"}}, Language::kChinese},
      {{{"LC_ALL", "C"}, {"LC_MESSAGES", "zh_TW.UTF-8"}}, Language::kEnglish},
      {{{"LC_ALL", ""}, {"LANG", "zh_TW.UTF-8"}}, Language::kChinese},
      {{{"LANGUAGE", "en"}, {"LANG", "zh_TW.UTF-8"}}, Language::kEnglish},
      {{{"LANGUAGE", "zh_TW:en"}, {"LANG", "en_US.UTF-8"}}, Language::kChinese},
      {{{"LANGUAGE", "fr:zh_HK"}, {"LANG", "en_US.UTF-8"}}, Language::kChinese},
      {{{"LANGUAGE", "fr"}, {"LANG", "zh_TW.UTF-8"}}, Language::kEnglish},
      {{{"LANGUAGE", "zh_TW"}, {"LANG", "C"}}, Language::kEnglish},  // C ignores LANGUAGE
      {{{"LANGUAGE", "zh_TW"}}, Language::kEnglish},
      {{{"LANGUAGE", "zh_TW"}, {"LANG", "POSIX"}}, Language::kEnglish},
      {{{"LANGUAGE", "zh_TW"}, {"LANG", "C.UTF-8"}}, Language::kChinese},
      {{{"LANGUAGE", "zh_TW"}, {"LC_ALL", "C.utf8"}, {"LANG", "C"}}, Language::kChinese},
      {{{"LANGUAGE", "zh_TW"}, {"LC_ALL", "C"}, {"LANG", "C.UTF-8"}}, Language::kEnglish},
      {{{"LANG", "C.UTF-8"}}, Language::kEnglish},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const auto& [name, value] : c.settings) trace += name + "=" + value + " ";
    SCOPED_TRACE(trace);
    settings = c.settings;
    EXPECT_EQ(language_from_settings(lookup), c.expected);
  }
}

TEST(LanguageTest, KnowsTraditionalChineseByName) {
  for (const char* name : {"zh_TW", "zh-TW", "zh_tw.utf8", "zh_Hant", "zh-Hant-HK", "zh_MO@x"}) {
    EXPECT_TRUE(names_traditional_chinese(name)) << name;
  }
  // TW counts only behind zh and a separator, so zhTW and en_TW fail, as does a bare zh.
  for (const char* name : {"zh", "zh_CN", "zh_SG", "zh_Hans", "zhTW", "en_TW", "", "zh_"}) {
    EXPECT_FALSE(names_traditional_chinese(name)) << name;
  }
}

}  // namespace
}  // namespace orglist
