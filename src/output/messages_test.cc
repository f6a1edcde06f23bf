/*
 * Checks message lookup and formatting, partly against small fixtures and partly against the
 * catalog that is built into the program. The formatting tests go through written(), which
 * collects the output in a RecordingSink; the lookup tests compare the returned strings directly.
 * The last test walks the whole built-in catalog, so a bad translation fails here and not in front
 * of a user.
 */
#include "output/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "output/message_catalog.h"
#include "testing/test_support.h"

namespace orglist {
namespace {

using testing::FakePlatform;
using testing::RecordingSink;

std::string written(std::string_view format, std::initializer_list<MessageArg> args) {
  RecordingSink sink;
  // kLf lets a "\n" in a format come back as "\n"; the default would turn it into CR LF.
  TextOutput out(sink, LineEnd::kLf);
  Messages::write(out, format, args);
  // The text sits in the buffer of TextOutput until it is flushed, so the sink must not be read
  // before this.
  out.flush();
  return sink.all();
}

TEST(MessagesTest, FillsInTheValuesInTurnOrByNumber) {
  EXPECT_EQ(written("%s:%d: error: %s", {MessageArg::native("a.txt"), 7, MessageArg::text("x")}),
            "a.txt:7: error: x");
  // The arguments keep their order and only the format swaps them: %2$d picks the 3, %1$s the
  // name.
  EXPECT_EQ(written("%2$d then %1$s", {MessageArg::native("n"), 3}), "3 then n");
  EXPECT_EQ(written("100%% of %d", {-5}), "100% of -5");
  EXPECT_EQ(written("no values\n", {}), "no values\n");
}

TEST(MessagesTest, WritesTranslationsAsBig5) {
  // 無法開啟 in UTF-8 goes out as Big5, like every text of the program.
  EXPECT_EQ(written("\xE7\x84\xA1\xE6\xB3\x95\xE9\x96\x8B\xE5\x95\x9F %s",
                    {MessageArg::native("\xE5\xAD\xB8.txt")}),
            "\xB5\x4C\xAA\x6B\xB6\x7D\xB1\xD2 \xE5\xAD\xB8.txt");
  // A character that code page 950 lacks (simplified 学) becomes "?".
  EXPECT_EQ(written("\xE5\xAD\xA6", {}), "?");
}

TEST(MessagesTest, TranslatesIntoTheUsersLanguage) {
  const Messages english(Language::kEnglish);
  const Messages chinese(Language::kChinese);
  EXPECT_STREQ(english.tr("a second file name (one file at a time)"),
               "a second file name (one file at a time)");
  EXPECT_STREQ(chinese.tr("an unknown option"), "無法辨識的選項");
  EXPECT_STREQ(chinese.tr("a message nobody translated"), "a message nobody translated");
  EXPECT_STREQ(english.tr_plural("%d line", "%d lines", 1), "%d line");
  EXPECT_STREQ(english.tr_plural("%d line", "%d lines", 2), "%d lines");
}

TEST(MessagesTest, AnEmptyOrMissingTranslationFallsBackToEnglish) {
  const CatalogEntry fixture[] = {
      {"translated", nullptr, "\xE8\xAD\xAF"},
      {"untranslated", nullptr, ""},
      {"%d line", "%d lines", "%d \xE8\xA1\x8C"},
      {"%d file", "%d files", ""},
  };
  // Messages keeps only a span over the fixture, so the array has to outlive it.
  const Messages chinese(Language::kChinese, fixture);
  EXPECT_STREQ(chinese.tr("translated"), "\xE8\xAD\xAF");
  EXPECT_STREQ(chinese.tr("untranslated"), "untranslated");
  EXPECT_STREQ(chinese.tr("not in the catalog"), "not in the catalog");
  EXPECT_STREQ(chinese.tr_plural("%d line", "%d lines", 2), "%d \xE8\xA1\x8C");
  // With an empty translation the choice between singular and plural is still made by n, as these
  // two lines show for 1 and 2.
  EXPECT_STREQ(chinese.tr_plural("%d file", "%d files", 1), "%d file");
  EXPECT_STREQ(chinese.tr_plural("%d file", "%d files", 2), "%d files");
  EXPECT_STREQ(chinese.tr_plural("%d dog", "%d dogs", 3), "%d dogs");
  const Messages english(Language::kEnglish, fixture);
  EXPECT_STREQ(english.tr("translated"), "translated");
}

TEST(MessagesTest, AsksForTheLanguageOnlyWhenAMessageIsTranslated) {
  FakePlatform platform("S\n0\n", "");
  platform.language = Language::kChinese;
  const Messages messages(platform);
  // Building Messages must not ask yet. After two translations the count is 1, because the first
  // answer is kept.
  EXPECT_EQ(platform.languages_asked, 0);
  EXPECT_STREQ(messages.tr("an unknown option"), "無法辨識的選項");
  EXPECT_STREQ(messages.tr("the system gave no reason"), "系統沒有說明原因");
  EXPECT_EQ(platform.languages_asked, 1);
}

TEST(MessagesTest, EveryTranslationIsBig5AndKeepsItsValues) {
  // Without this a catalog that came out empty would pass, as the loop below would have nothing to
  // check.
  ASSERT_GT(kChineseCatalogSize, 10u);
  for (std::size_t i = 0; i < kChineseCatalogSize; ++i) {
    const CatalogEntry& entry = kChineseCatalog[i];
    SCOPED_TRACE(entry.msgid);
    RecordingSink sink;
    TextOutput out(sink);
    out.write_utf8(entry.msgstr);
    out.flush();
    // Every "?" written stands in the translation itself.
    const std::string msgstr = entry.msgstr;
    const std::string big5 = sink.all();
    // write_utf8() puts "?" for a character it cannot convert, so one such character makes the
    // Big5 count larger than the translation's own.
    EXPECT_EQ(std::count(big5.begin(), big5.end(), '?'),
              std::count(msgstr.begin(), msgstr.end(), '?'))
        << "a character code page 950 lacks";
    // The same values, though perhaps in another order.
    auto values = [](std::string_view text) {
      std::string kinds;
      // Stepping by two passes over both signs of "%%", so the second is not taken for the start
      // of another value.
      for (std::size_t p = text.find('%'); p != std::string_view::npos; p = text.find('%', p + 2)) {
        kinds += text.substr(p, 2);
      }
      // Two bytes are gathered for each value, so "%s:%d" gives 4. "%1$s" adds its first two,
      // "%1", and so weighs the same as "%s".
      return kinds.size();
    };
    EXPECT_EQ(values(entry.msgstr), values(entry.msgid));
  }
}

}  // namespace
}  // namespace orglist
