/*
 * Runs the organisation walk over small in-memory files and checks which steps come, in what
 * order, and how far the source is read for them. A recording visitor turns each step into one
 * string, so a whole walk compares as a list, and the length of that list also decides when the
 * visitor ends the walk. The number of empty names announced is checked against the names that
 * then follow and against the writes the listing makes for the same data.
 */
#include "organisation/walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "organisation/listing.h"
#include "testing/test_support.h"

namespace orglist {
namespace {

using testing::MemorySource;
using testing::RecordingSink;
using Steps = std::vector<std::string>;

const char* level_name(Level level) {
  switch (level) {
    case Level::kSchool:
      return "school";
    case Level::kCollege:
      return "college";
    case Level::kDepartment:
      break;
  }
  return "department";
}

// Writes down every step it is shown, and ends the walk after `steps_allowed`
// of them, or at the announcement of empty names when `end_at_empty_names`.
class StepRecorder final : public OrganisationVisitor {
 public:
  // The recorder has no on_department_name, so the walk shows it departments one at a time here,
  // with their places.
  bool on_name(const NamePlace& place, Name name, const LastRead&) override {
    steps.push_back(std::string(level_name(place.level)) + " " + std::to_string(place.number) +
                    "/" + std::to_string(place.called_for) + " '" + std::string(name.text()) + "'");
    return go_on();
  }
  bool on_count(Level level, Count count, bool was_read, const LastRead&) override {
    steps.push_back(std::string(level_name(level)) + " count " + std::to_string(count) +
                    (was_read ? "" : " unread"));
    return go_on();
  }
  bool on_rest_of_count_line(Level, Name rest, const LastRead&) override {
    steps.push_back(std::string("rest '") + std::string(rest.text()) + "'");
    return go_on();
  }
  bool on_names_empty_from(const NamePlace& first, std::int64_t lines) override {
    steps.push_back(std::string("empty from ") + level_name(first.level) + " " +
                    std::to_string(first.number) + "/" + std::to_string(first.called_for) + ": " +
                    std::to_string(lines) + " lines");
    announced = lines;
    names_at_announcement = names();
    // The announcement counts as a step too, so it can use up steps_allowed.
    return !end_at_empty_names && go_on();
  }

  std::size_t names() const {
    std::size_t n = 0;
    for (const std::string& step : steps) {
      // Only name and rest steps carry a quote, even when the text is empty. The level stands
      // first in a name step, so a name that itself begins with "rest" is still counted.
      n += step.find('\'') != std::string::npos && step.compare(0, 4, "rest") != 0;
    }
    return n;
  }

  Steps steps;
  std::size_t steps_allowed = static_cast<std::size_t>(-1);
  bool end_at_empty_names = false;
  // Stays -1 when nothing is announced; an announcement covers at least the name it comes before.
  std::int64_t announced = -1;
  std::size_t names_at_announcement = 0;

 private:
  // Asked after the step was stored, so a limit of 1 records one step and then ends the walk.
  bool go_on() const { return steps.size() < steps_allowed; }
};

Steps walk(const std::string& file, StepRecorder& recorder, WalkEnd expected_end) {
  MemorySource source(file, 3);
  OrganisationReader reader(&source);
  EXPECT_EQ(walk_organisation(reader, recorder), expected_end);
  return recorder.steps;
}

TEST(WalkTest, ShowsEveryStepInOrder) {
  StepRecorder recorder;
  EXPECT_EQ(walk("S\n2 colleges\nC1\n1\nD1\nC2\n0\n", recorder, WalkEnd::kComplete),
            (Steps{"school 1/1 'S'", "college count 2", "rest ' colleges'", "college 1/2 'C1'",
                   "department count 1", "rest ''", "department 1/1 'D1'", "college 2/2 'C2'",
                   "department count 0", "rest ''"}));
}

TEST(WalkTest, AFailedReaderLeavesCountsAndEmptiesNames) {
  // The second college's count cannot be read and keeps the first one's 2.
  StepRecorder recorder;
  // The 4 lines are department 2/2, college 2/2 and the two departments that the kept count calls
  // for.
  EXPECT_EQ(
      walk("S\n2\nC1\n2\nD1\n", recorder, WalkEnd::kComplete),
      (Steps{"school 1/1 'S'", "college count 2", "rest ''", "college 1/2 'C1'",
             "department count 2", "rest ''", "department 1/2 'D1'",
             "empty from department 2/2: 4 lines", "department 2/2 ''", "college 2/2 ''",
             "department count 2 unread", "rest ''", "department 1/2 ''", "department 2/2 ''"}));
}

TEST(WalkTest, AVisitorEndsTheWalkAndNothingMoreIsRead) {
  const std::string file = "S\n2\nC1\n1\nD1\nC2\n0\n";
  // Served byte by byte: how far each step has read, a count's the byte
  // after its digits included.
  const std::size_t read_after_step[] = {2, 4, 4, 7, 9, 9, 12, 15, 17};
  // The rest steps repeat 4 and 9 because reading the count has already taken the LF. The file
  // gives ten steps, so each limit here stops before the last one.
  for (std::size_t allowed = 1; allowed <= std::size(read_after_step); ++allowed) {
    SCOPED_TRACE(allowed);
    MemorySource source(file, 1);
    OrganisationReader reader(&source);
    StepRecorder recorder;
    recorder.steps_allowed = allowed;
    EXPECT_EQ(walk_organisation(reader, recorder), WalkEnd::kEndedByVisitor);
    EXPECT_EQ(recorder.steps.size(), allowed);
    EXPECT_EQ(source.position(), read_after_step[allowed - 1]);
  }
}

TEST(WalkTest, AnnouncesTheEmptyNamesTheListingWrites) {
  // In the "none" case the unread count keeps 2, so college 2 gives 2 empty names and college 3
  // gives 1 + 2, which makes 5. The rest of a count line is never announced, so the first name
  // announced there is department 1/2.
  const struct {
    const char* file;
    const char* announced;  // "" when nothing is
  } cases[] = {
      {"", "empty from school 1/1: 1 lines"},
      {"S\n1", "empty from college 1/1: 1 lines"},
      {"S\n2\nA\n3\nd1\n", "empty from department 2/3: 6 lines"},
      {"S\n3\nC1\n2\nD1\nD2\nC2\nnone\nD3\nC3\n5\n", "empty from department 1/2: 5 lines"},
      {"S\n2\nLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL\n1\nD1\nC2\n0\n",
       "empty from college 2/2: 1 lines"},
      {"S\n2\nC1\n0\n", "empty from college 2/2: 1 lines"},
      {"S\n3\nC1\n2\nD1\nD2\n", "empty from college 2/3: 6 lines"},
      {"S\n2\nC1\n1\nD1\nC2\n0\n", ""},
      {"S\n0\nC1\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    StepRecorder recorder;
    walk(c.file, recorder, WalkEnd::kComplete);
    std::string announced;
    for (const std::string& step : recorder.steps) {
      if (step.compare(0, 10, "empty from") == 0) announced = step;
    }
    EXPECT_EQ(announced, c.announced);
    // Every name from the announcement on is empty, and there are as many
    // as it said: the lines the listing writes.
    if (recorder.announced >= 0) {
      EXPECT_EQ(static_cast<std::int64_t>(recorder.names() - recorder.names_at_announcement),
                recorder.announced);
    }
    // The walk has used up its own source, so the listing reads the same bytes from a new one.
    MemorySource source(c.file);
    OrganisationReader reader(&source);
    RecordingSink sink;
    TextOutput out(sink);
    print_listing(reader, out);
    // Holds only while the listing makes one write for each name and none for counts.
    EXPECT_EQ(sink.writes.size(), recorder.names());
  }
}

TEST(WalkTest, EmptyNamesTooManyToWalkAreCountedWithoutWalkingThem) {
  StepRecorder recorder;
  // Without this the recorder would store a string for each of the announced names.
  recorder.end_at_empty_names = true;
  walk("S\n2147483647\nC\n2147483647\n", recorder, WalkEnd::kEndedByVisitor);
  // 2147483647 departments, then 2147483646 colleges with as many each.
  EXPECT_EQ(recorder.announced, 4611686016279904255);
  // With n = 2147483647 the sum is n + (n - 1) * (1 + n), the 1 being each later college's own
  // name. The announcement is the last step, so on_name was not called for the name it announces.
  EXPECT_EQ(recorder.steps.back(), "empty from department 1/2147483647: 4611686016279904255 lines");
}

}  // namespace
}  // namespace orglist
