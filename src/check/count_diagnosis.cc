#include "check/count_diagnosis.h"

#include <algorithm>

namespace orglist {
namespace {

using Expect = Reading::Expect;
using Colleges = Reading::Colleges;

// Readings kept from one line to the next. A file as a person writes it
// keeps a handful alive: the best, and those one or two changes behind that
// have not yet met a line that rules them out.
constexpr std::size_t kMaxReadings = 48;
// The ways of reading one line, in distinct states, and the slots that find
// them by state.
constexpr std::size_t kMaxNext = 256;
constexpr std::size_t kSlots = 512;
constexpr std::int32_t kEmptySlot = -1;
constexpr std::size_t kNoGroup = kMaxNext;
// How many more changes than the best a reading may make and stay: one that
// goes wrong pays for it within a college or two.
constexpr std::int64_t kMargin = 3;
// Room for the changes of one line: short of it, the worst readings go.
constexpr std::size_t kRoomPerLine = 128;

// Readings in the same state read the rest of the file alike: only the
// better goes on. A reading that keeps the college count as written is in a
// state of its own for each number of colleges read.
bool same_state(const Reading& a, const Reading& b) {
  if (a.expect != b.expect) return false;
  if (a.expect == Expect::kEnded) return true;
  if (a.colleges_mode != b.colleges_mode) return false;
  if (a.expect == Expect::kDepartmentName && a.left != b.left) return false;
  return a.colleges_mode != Colleges::kAsWritten ||
         (a.colleges == b.colleges && a.colleges_said == b.colleges_said);
}

std::size_t state_hash(const Reading& r) {
  std::uint64_t h = static_cast<std::uint64_t>(r.expect) * 0x9E3779B97F4A7C15u;
  if (r.expect != Expect::kEnded) {
    h ^= static_cast<std::uint64_t>(r.colleges_mode) + 0x632BE59BD9B4E019u + (h << 6) + (h >> 2);
    if (r.expect == Expect::kDepartmentName) {
      h ^= static_cast<std::uint64_t>(r.left) + 0x9E3779B97F4A7C15u + (h << 6) + (h >> 2);
    }
    if (r.colleges_mode == Colleges::kAsWritten) {
      h ^= static_cast<std::uint64_t>(r.colleges) + 0x85EBCA77C2B2AE63u + (h << 6) + (h >> 2);
    }
  }
  return static_cast<std::size_t>(h ^ (h >> 29));
}

}  // namespace

// The readings of the next line, one a state.
class CountDiagnosis::Next final : public ReadingSink {
 public:
  explicit Next(CountDiagnosis& record) : record_(record) {}

  void take(Reading& reading) override {
    CountDiagnosis& r = record_;
    if (reading.score.weight() > r.heaviest_) return r.tree_->release(reading.change);
    for (std::size_t slot = state_hash(reading) % kSlots;; slot = (slot + 1) % kSlots) {
      std::int32_t& index = r.slots_[slot];
      if (index == kEmptySlot) {
        if (r.next_size_ == kMaxNext) return r.tree_->release(reading.change);
        index = static_cast<std::int32_t>(r.next_size_);
        r.used_slots_[r.next_size_] = static_cast<std::int32_t>(slot);
        r.next_[r.next_size_++] = reading;
        return;
      }
      Reading& there = r.next_[static_cast<std::size_t>(index)];
      if (!same_state(there, reading)) continue;
      if (r.better(reading, there, false)) std::swap(reading, there);
      return r.tree_->release(reading.change);
    }
  }

 private:
  CountDiagnosis& record_;
};

CountDiagnosis::CountDiagnosis()
    : tree_(std::make_unique<ChangeTree>()),
      explanation_(std::make_unique<CountExplanation>()),
      readings_(std::make_unique<Reading[]>(kMaxReadings)),
      next_(std::make_unique<Reading[]>(kMaxNext)),
      slots_(std::make_unique<std::int32_t[]>(kSlots)),
      used_slots_(std::make_unique<std::int32_t[]>(kMaxNext)),
      groups_(std::make_unique<Group[]>(kMaxNext)),
      group_of_(std::make_unique<std::size_t[]>(kMaxNext)) {
  std::fill(slots_.get(), slots_.get() + kSlots, kEmptySlot);
  readings_[size_++] = Reading{};
}

CountDiagnosis::~CountDiagnosis() = default;

void CountDiagnosis::note(const NotedLine& line) {
  if (line.number <= last_line_) return;
  NotedLine blank;
  for (std::int64_t skipped = last_line_ + 1; skipped < line.number; ++skipped) {
    blank.number = skipped;
    read(blank);
  }
  last_line_ = line.number;
  read(line);
}

void CountDiagnosis::read(const NotedLine& line) {
  if (size_ == 0) return;
  make_room();
  std::int64_t fewest = readings_[0].score.weight();
  for (std::size_t i = 1; i < size_; ++i) fewest = std::min(fewest, readings_[i].score.weight());
  heaviest_ = fewest + kMargin;
  Next next(*this);
  read_line(readings_.get(), size_, line, heaviest_, *tree_, next);
  size_ = 0;
  keep_best();
  commit_agreed();
}

bool CountDiagnosis::better(const Reading& a, const Reading& b, bool at_end) const {
  if (const int c = compare(a.score, b.score)) return c < 0;
  // The one whose first change since they parted is the earlier.
  std::int64_t first_a = 0;
  std::int64_t first_b = 0;
  tree_->first_lines_since_parting(a.change, b.change, first_a, first_b);
  const auto college_count_changed = [at_end](const Reading& r) {
    return at_end ? r.changes_college_count() : r.colleges_mode == Colleges::kOver;
  };
  if (college_count_changed(a) && !college_count_changed(b)) {
    first_a = std::min(first_a, a.colleges_line);
  }
  if (college_count_changed(b) && !college_count_changed(a)) {
    first_b = std::min(first_b, b.colleges_line);
  }
  return first_a < first_b;
}

void CountDiagnosis::keep_best() {
  for (std::size_t i = 0; i < next_size_; ++i) {
    slots_[static_cast<std::size_t>(used_slots_[i])] = kEmptySlot;
  }
  Reading* next = next_.get();
  std::size_t size = next_size_;
  next_size_ = 0;
  const auto let_go = [&](std::size_t i) {
    tree_->release(next[i].change);
    next[i] = next[--size];
  };
  // Readings that keep the college count as written and differ only in the
  // colleges read go on alike but for that count, one change at most: one
  // that weighs less is better whatever the rest, and of the others only the
  // two best go on. (A reading that parts a college in two at a name such as
  // "5G通訊學程" would otherwise go on beside the one that does not, once a
  // college, for as long as no count rules it out.)
  const auto grouped = [](const Reading& r) {
    return r.colleges_mode == Colleges::kAsWritten && r.expect != Expect::kEnded;
  };
  const auto same_group = [](const Reading& a, const Reading& b) {
    return a.expect == b.expect && (a.expect != Expect::kDepartmentName || a.left == b.left);
  };
  Group* groups = groups_.get();
  std::size_t group_count = 0;
  for (std::size_t i = 0; i < size; ++i) {
    group_of_[i] = kNoGroup;
    if (!grouped(next[i])) continue;
    std::size_t g = 0;
    while (g < group_count && !same_group(next[groups[g].best], next[i])) ++g;
    group_of_[i] = g;
    if (g == group_count) {
      groups[group_count++] = {i, i};
      continue;
    }
    Group& group = groups[g];
    if (compare(next[i].score, next[group.best].score) < 0) {
      group.second = group.best;
      group.best = i;
    } else if (group.second == group.best || compare(next[i].score, next[group.second].score) < 0) {
      group.second = i;
    }
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (group_of_[i] != kNoGroup) {
      const Group& group = groups[group_of_[i]];
      const bool goes_on =
          i == group.best ||
          (i == group.second && next[i].score.weight() == next[group.best].score.weight());
      if (!goes_on) {
        tree_->release(next[i].change);
        continue;
      }
    }
    next[kept++] = next[i];
  }
  size = kept;
  if (size > kMaxReadings) {
    std::nth_element(
        next, next + kMaxReadings, next + size,
        [](const Reading& a, const Reading& b) { return compare(a.score, b.score) < 0; });
    while (size > kMaxReadings) let_go(size - 1);
  }
  std::copy(next, next + size, readings_.get());
  size_ = size;
}

// Sets down the changes every reading made.
void CountDiagnosis::commit_agreed() {
  while (size_ > 0 && tree_->roots() == 1) {
    for (std::size_t i = 0; i < size_; ++i) {
      if (tree_->at_frontier(readings_[i].change)) return;
    }
    const std::int32_t root = tree_->root_of(readings_[0].change);
    explanation_->add(tree_->change(root));
    tree_->commit(root);
  }
}

void CountDiagnosis::make_room() {
  while (tree_->free_nodes() < kRoomPerLine && size_ > 1) {
    std::size_t worst = 0;
    for (std::size_t i = 1; i < size_; ++i) {
      if (compare(readings_[worst].score, readings_[i].score) < 0) worst = i;
    }
    tree_->release(readings_[worst].change);
    readings_[worst] = readings_[--size_];
    commit_agreed();
  }
}

const CountExplanation* CountDiagnosis::explain() {
  Reading best;
  bool found = false;
  for (std::size_t i = 0; i < size_; ++i) {
    Reading ended = readings_[i];
    if (!read_end(ended, *tree_)) continue;
    if (found && !better(ended, best, true)) {
      tree_->release(ended.change);
      continue;
    }
    if (found) tree_->release(best.change);
    best = ended;
    found = true;
  }
  size_ = 0;
  if (!found) return nullptr;
  // Counts changed, more than the counts left as written, explain nothing
  // (the college count is left as written only where it is not changed):
  // a file cut short is told as that, not as counts to lower. But the names
  // of two colleges or more tell a school of their own, and a clerk may have
  // got every count of a small one wrong: a change a college is believed.
  const std::int64_t counts_changed = best.score.changes - best.blank_lines_removed;
  const bool told_by_names = best.colleges >= 2 && counts_changed <= best.colleges;
  if (!told_by_names &&
      counts_changed > best.kept_counts - (best.changes_college_count() ? 1 : 0)) {
    tree_->release(best.change);
    return nullptr;
  }
  // The rest of its changes, oldest first.
  std::int32_t chain[ChangeTree::kCapacity];
  std::size_t length = 0;
  for (std::int32_t c = best.change; !tree_->at_frontier(c); c = tree_->before(c)) {
    chain[length++] = c;
  }
  while (length > 0) explanation_->add(tree_->change(chain[--length]));
  tree_->release(best.change);
  if (best.changes_college_count()) {
    explanation_->add_college_count(best.colleges_line, best.colleges_said, best.colleges,
                                    best.colleges_full_width);
  }
  if (best.expect == Expect::kEnded && best.first_left != 0) {
    const bool names_only =
        !best.blank_among_left && !best.number_among_left && !best.count_unreadable;
    explanation_->add_lines_after_end(best.first_left, best.last_left - best.first_left + 1,
                                      last_line_ - best.first_left + 1, names_only, best.count_line,
                                      best.count_value);
  }
  explanation_->finish();
  return explanation_.get();
}

}  // namespace orglist
