#include "fix/replace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_support.h"

namespace orglist {
namespace {

using testing::MemoryReplaceSteps;
using testing::MemorySource;
using Steps = std::vector<std::string>;

TEST(ReplaceTest, TakesEachStepInOrderAndNamesTheBackup) {
  MemoryReplaceSteps steps("folder/zirk1.txt");
  MemorySource content("fixed\n");
  const ReplaceResult result = replace_content(&steps, content);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.backup, "folder/zirk1.txt.orig");
  EXPECT_EQ(steps.written, "fixed\n");
  // The new file is complete, on the disk, before the file is looked at;
  // looked at again after its backup is made, and only then replaced.
  EXPECT_EQ(steps.taken, (Steps{"allowed", "make", "write", "complete", "unchanged",
                                "keep folder/zirk1.txt.orig", "unchanged kept", "place", "tell"}));
}

// Whichever step fails, the file is not replaced, a backup made on the way
// goes again, and the failure is what the result says.
TEST(ReplaceTest, AStepThatFailsLeavesTheFileAsItWas) {
  const struct {
    const char* fail;
    ReplaceFailure failure;  // what the result says
    Steps taken;
  } cases[] = {
      {"allowed", ReplaceFailure::kStickyFolder, {"allowed"}},
      {"make", ReplaceFailure::kPermissionDenied, {"allowed", "make"}},
      {"write", ReplaceFailure::kNoSpace, {"allowed", "make", "write"}},
      {"complete", ReplaceFailure::kAttributeNotKept, {"allowed", "make", "write", "complete"}},
      {"unchanged",
       ReplaceFailure::kChanged,
       {"allowed", "make", "write", "complete", "unchanged"}},
      {"keep z.orig",
       ReplaceFailure::kReadOnlyFilesystem,
       {"allowed", "make", "write", "complete", "unchanged", "keep z.orig"}},
      {"unchanged kept",
       ReplaceFailure::kChanged,
       {"allowed", "make", "write", "complete", "unchanged", "keep z.orig", "unchanged kept",
        "forget z.orig"}},
      {"place",
       ReplaceFailure::kHeldElsewhere,
       {"allowed", "make", "write", "complete", "unchanged", "keep z.orig", "unchanged kept",
        "place", "forget z.orig"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fail);
    MemoryReplaceSteps steps("z");
    steps.fail = c.fail;
    steps.failure = c.failure;
    MemorySource content("fixed\n");
    const ReplaceResult result = replace_content(&steps, content);
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(steps.taken, c.taken);
  }
}

// The file went to the backup's name and could not come back: the backup
// stays, and the result names it.
TEST(ReplaceTest, AFileLeftUnderTheBackupsNameIsKeptAndNamed) {
  MemoryReplaceSteps steps("z");
  steps.fail = "place";
  steps.failure = ReplaceFailure::kOnlyUnderBackup;
  MemorySource content("fixed\n");
  const ReplaceResult result = replace_content(&steps, content);
  EXPECT_EQ(result.failure, ReplaceFailure::kOnlyUnderBackup);
  EXPECT_EQ(result.backup, "z.orig");
  EXPECT_EQ(steps.taken.back(), "place");
}

TEST(ReplaceTest, ContentThatCannotBeReadReplacesNothing) {
  MemoryReplaceSteps steps("z");
  MemorySource content("fixed\n", 4, 4);
  EXPECT_EQ(replace_content(&steps, content).failure, ReplaceFailure::kContentUnreadable);
  EXPECT_EQ(steps.taken, (Steps{"allowed", "make", "write"}));
  EXPECT_EQ(replace_content(nullptr, content).failure, ReplaceFailure::kNotRegularFile);
}

TEST(ReplaceTest, TheBackupTakesTheFirstFreeNameAndNeverOneThatIsThere) {
  MemoryReplaceSteps steps("z");
  steps.there = {"z.orig", "z.orig.1"};
  MemorySource content("fixed\n");
  EXPECT_EQ(replace_content(&steps, content).backup, "z.orig.2");

  MemoryReplaceSteps full("z");
  for (int i = 0; i < kMaxBackups; ++i) {
    full.there.push_back(i == 0 ? "z.orig" : "z.orig." + std::to_string(i));
  }
  MemorySource again("fixed\n");
  EXPECT_EQ(replace_content(&full, again).failure, ReplaceFailure::kNoBackupName);
  EXPECT_EQ(full.taken.back(), "unchanged");
}

TEST(ReplaceTest, ABackupNameIsCutToFitTheFolderAtAWholeCharacter) {
  const std::string long_name(251, 'n');
  const std::string chinese = "\xE5\x9C\x8B\xE7\xAB\x8B";  // 國立: 6 bytes, 2 UTF-16 units
  const std::string emoji = "\xF0\x9F\x98\x80";            // 4 bytes, 2 UTF-16 units
  const NameLimit kWindows{.most = 255, .in_utf16_units = true, .separators = "/\\:"};
  const struct {
    std::string path;
    NameLimit limit;
    std::string backup;
  } cases[] = {
      {"zirk1.txt", {}, "zirk1.txt.orig"},
      {"a/b/" + long_name, {}, "a/b/" + std::string(250, 'n') + ".orig"},
      {"C:\\x\\" + long_name, kWindows, "C:\\x\\" + std::string(250, 'n') + ".orig"},
      // On POSIX a colon or a backslash is a byte of the name like any other.
      {"d/a:\\" + std::string(251, 'b'), {}, "d/a:\\" + std::string(247, 'b') + ".orig"},
      // Bytes: 國 fits in the 9 bytes a name may have here, 立 does not.
      {"d/" + chinese, {.most = 9}, "d/\xE5\x9C\x8B.orig"},
      // UTF-16 units: both fit, and so does only half of what follows.
      {"d/" + chinese + emoji, {.most = 7, .in_utf16_units = true}, "d/" + chinese + ".orig"},
      {"D:" + chinese,
       {.most = 7, .in_utf16_units = true, .separators = "/\\:"},
       "D:" + chinese + ".orig"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(backup_name(c.path, ".orig", c.limit), c.backup);
  }
}

}  // namespace
}  // namespace orglist
