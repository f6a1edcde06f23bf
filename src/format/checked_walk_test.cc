#include "format/checked_walk.h"

#include <gtest/gtest.h>

#include <string>

#include "check/check_messages.h"
#include "format/csv_format.h"
#include "format/json_format.h"
#include "output/messages.h"
#include "output/text_output.h"
#include "testing/test_support.h"

namespace orglist {
namespace {

using testing::MemorySource;
using testing::RecordingSink;

// The check's report of `result`, with what it counted.
std::string report_of(const CheckResult& result) {
  RecordingSink sink;
  TextOutput out(sink);
  write_check_report(out, Messages(Language::kEnglish), "zirk1.txt", result);
  out.flush();
  return sink.all() + std::to_string(result.colleges_listed) + " colleges, " +
         std::to_string(result.departments_listed) + " departments" +
         (result.needs_diagnosis ? ", to be diagnosed" : "");
}

// The check of `file` walked alone.
std::string checked_alone(const std::string& file) {
  MemorySource source(file);
  OrganisationReader reader(&source);
  CheckResult result;
  check_organisation(reader, nullptr, result, false);
  return report_of(result);
}

// The check of `file` that went along with a format's walk.
std::string checked_along(const std::string& file, bool csv) {
  MemorySource source(file);
  OrganisationReader reader(&source);
  RecordingSink sink;
  FormatOutput out(sink);
  CheckResult result;
  CheckWalk check(result, nullptr, false);
  const WalkEnd end = csv ? write_csv(reader, out, Messages(Language::kEnglish), &check)
                          : write_json(reader, out, &check);
  EXPECT_FALSE(check.ended_walk());
  check.finish(reader, end == WalkEnd::kComplete);
  return report_of(result);
}

// Quiet names, told to the check by their number, stand between names it
// reads: each finding stands at its own line, and every name is counted.
TEST(CheckedWalkTest, TheCheckAlongFindsWhatTheCheckAloneFinds) {
  const std::string quiet = "\xA4\xA4\xA4\xE5";
  const std::string cases[] = {
      "S\r\n1\r\nC\r\n3\r\n" + quiet + "\r\n" + quiet + "\r\n" + quiet + "\r\n",
      "S\r\n2\r\nC\r\n4\r\n" + quiet + "\r\n" + quiet + " \r\n" + quiet + "\r\na?\r\nK\r\n3\r\n" +
          quiet + "\r\n\r\n" + quiet + "\xA1\x40\r\n",
      "S\r\n2\r\nC\r\n2\r\n" + quiet + "\r\n\xE4\xB8\xAD\xE6\x96\x87\r\nK\r\n1\r\n" + quiet +
          "\r\n" + quiet + "\r\n",
      "S\n1\nC\n5\n" + quiet + "\n" + quiet + "\n\xA2\xB0\n" + quiet + "\nab\n",
  };
  for (const std::string& file : cases) {
    SCOPED_TRACE(::testing::PrintToString(file));
    const std::string alone = checked_alone(file);
    EXPECT_EQ(checked_along(file, true), alone);
    EXPECT_EQ(checked_along(file, false), alone);
  }
}

}  // namespace
}  // namespace orglist
