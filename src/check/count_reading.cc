#include "check/count_reading.h"

#include <algorithm>

#include "check/check_encoding.h"
#include "encoding/big5.h"

namespace orglist {
namespace {

using Expect = Reading::Expect;
using Colleges = Reading::Colleges;

// Ends the free count of the college being read before `line`: it should
// say how many departments were read. False, letting go of `reading`, where
// that is what it says: the reading as written reads the same.
bool end_free_count(Reading& reading, ChangeTree& tree) {
  if (!reading.count_unreadable) {
    if (reading.names == reading.count_says) {
      tree.release(reading.change);
      return false;
    }
    Change write;
    write.kind = Change::Kind::kWriteCount;
    write.level = Level::kDepartment;
    write.line = reading.count_line;
    write.says = reading.count_says;
    write.should_say = reading.names;
    write.full_width = reading.count_full_width;
    if (!tree.extend(reading.change, write)) {
      tree.release(reading.change);
      return false;
    }
    reading.called_for_until = reading.count_line + std::max<std::int64_t>(reading.count_says, 0);
  }
  reading.count_value = reading.names;
  ++reading.colleges;
  reading.expect = Expect::kCollegeName;
  return true;
}

// The ways of reading one line, for each reading in turn.
class Ways {
 public:
  Ways(const NotedLine& line, std::int64_t heaviest, ChangeTree& tree, ReadingSink& sink)
      : line_(line), heaviest_(heaviest), tree_(tree), sink_(sink) {
    // What a count without a number here would quote, worked out once for
    // all the readings.
    if (blank() || (is_number(line_.shape) && !line_.full_width)) {
      may_be_count_ = is_number(line_.shape);
      return;
    }
    may_be_count_ = line_.full_width || may_be_count(line_.text, line_.text_size, line_.text_cut);
    if (!may_be_count_ || line_.text == nullptr) return;
    // A Chinese numeral or a full-width sign, without a letter ("三",
    // "十二", "－"), is a count written wrongly rather than a name: read as
    // a name, it weighs as a number does.
    bool letters = false;
    bool numerals = false;
    for (std::size_t i = 0; i < line_.text_size;) {
      const unsigned char c = line_.text[i];
      letters = letters || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      const std::size_t length = big5_character_length(line_.text + i, line_.text_size - i);
      numerals = numerals || length == 2;
      i += length;
    }
    count_word_ = numerals && !letters;
    // Quoted as the walk quotes it: from past the blanks the count may start with.
    std::size_t from = 0;
    while (from < line_.text_size && is_blank_byte(line_.text[from])) ++from;
    excerpt_.take(line_.text + from, line_.text_size - from, line_.text_cut);
    full_width_ = is_full_width_digit_or_space(line_.text + from, line_.text_size - from);
  }

  void read(Reading r) {
    switch (r.expect) {
      case Expect::kSchoolName:
        return school_name(r);
      case Expect::kCollegeCount:
        return count(r, Level::kCollege);
      case Expect::kCollegeName:
        return after_college(r);
      case Expect::kDepartmentCount:
        return count(r, Level::kDepartment);
      case Expect::kDepartmentName:
        return department(r, false);
      case Expect::kDepartmentsFree: {
        // The college may be over before this line,
        Reading over = copy(r);
        if (end_free_count(over, tree_)) after_college(over);
        // or go on with it.
        return department(r, true);
      }
      case Expect::kEnded:
        return after_end(r);
    }
  }

 private:
  bool blank() const { return line_.shape == LineShape::kBlank; }
  bool bare_number() const { return line_.shape == LineShape::kNumber; }
  // A number alone, or one with a comment after it: a count, to look at.
  bool count_like() const {
    return bare_number() || (line_.shape == LineShape::kNumberThenText && line_.text_apart);
  }

  Reading copy(const Reading& r) {
    tree_.hold(r.change);
    return r;
  }
  void give(Reading& r) { sink_.take(r); }
  void drop(Reading& r) { tree_.release(r.change); }

  // Records `change`, at this line, on the chain of `r`; false, letting go
  // of `r`, where there is no room.
  bool record(Reading& r, Change::Kind kind, Level level) {
    Change change;
    change.kind = kind;
    change.level = level;
    change.line = line_.number;
    return record(r, change);
  }
  bool record(Reading& r, const Change& change) {
    if (tree_.extend(r.change, change)) return true;
    drop(r);
    return false;
  }

  bool remove_blank(Reading& r, Level level) {
    ++r.score.changes;
    ++r.blank_lines_removed;
    return record(r, Change::Kind::kRemoveBlank, level);
  }
  bool empty_name(Reading& r, Level level) {
    ++r.score.empty_names;
    if (line_.walked != Walked::kName) return record(r, Change::Kind::kEmptyName, level);
    if (line_.walked_level == level) return true;
    return record(r, Change::Kind::kOtherLevel, level);
  }
  // A blank line passed over before a count, or after the end.
  bool pass_blank(Reading& r) {
    if (line_.walked != Walked::kName) return true;
    return record(r, Change::Kind::kNoName, line_.walked_level);
  }
  // The line, not blank, as a name, or after the end.
  bool name(Reading& r, Level level) {
    if (count_like() || count_word_) ++r.score.numbers_as_names;
    if (line_.walked != Walked::kCount) return true;
    return record(r, Change::Kind::kCountAsName, level);
  }

  void school_name(Reading r) {
    if (blank()) {
      // The school name is the first line: a blank one goes.
      if (remove_blank(r, Level::kSchool)) give(r);
      return;
    }
    if (!name(r, Level::kSchool)) return;
    r.expect = Expect::kCollegeCount;
    give(r);
  }

  void count(Reading r, Level level) {
    if (blank()) {
      if (pass_blank(r)) give(r);
      return;
    }
    if (!is_number(line_.shape) || !line_.in_range) {
      if (may_be_count_) return unreadable(r, level);
      return drop(r);  // a name: a count as written before it is off
    }
    if (line_.shape == LineShape::kNumberThenText) {
      ++r.score.texted_counts;
      // Where the count before, as written, called for a name.
      if (line_.number <= r.called_for_until) ++r.score.against_counts;
    }
    if (level == Level::kCollege) {
      // Whether it is right is known once the colleges are.
      ++r.kept_counts;
      r.colleges_said = line_.value;
      r.colleges_line = line_.number;
      r.colleges_full_width = line_.full_width;
      r.expect = Expect::kCollegeName;
      if (!write_in_digits(r, level, 0)) return;
      return give(r);
    }
    // Another number, as many as the names before the next college. A
    // number followed by text that is to be written anew is more likely a
    // name than a count.
    Reading other = copy(r);
    ++other.score.changes;
    if (line_.shape == LineShape::kNumberThenText) ++other.score.against_counts;
    start_free_count(other, false);
    give(other);
    // As written.
    if (!write_in_digits(r, level, r.count_value)) return;
    ++r.kept_counts;
    r.count_line = line_.number;
    r.count_says = line_.value;
    r.count_value = line_.value > 0 ? line_.value : 0;
    r.count_unreadable = false;
    r.left = r.count_value;
    if (r.left > 0) {
      r.expect = Expect::kDepartmentName;
    } else {
      ++r.colleges;
      r.expect = Expect::kCollegeName;
    }
    give(r);
  }

  // A count read as written in full-width digits: its value stands, and it
  // is to be written in 0-9. `kept`: the department count the listing keeps
  // from before, which it goes on with. False where `r` is let go.
  bool write_in_digits(Reading& r, Level level, std::int64_t kept) {
    if (!line_.full_width) return true;
    Change change;
    change.kind = Change::Kind::kWideDigits;
    change.level = level;
    change.line = line_.number;
    change.says = line_.value;
    change.walk_told = line_.walked == Walked::kCountUnread;
    change.kept = level == Level::kDepartment ? kept : 0;
    change.excerpt = excerpt_;
    change.full_width = true;
    return record(r, change);
  }

  void start_free_count(Reading& r, bool unreadable) {
    r.count_line = line_.number;
    r.count_says = line_.value;
    r.count_unreadable = unreadable;
    r.count_full_width = !unreadable && line_.full_width;
    r.names = 0;
    r.expect = Expect::kDepartmentsFree;
  }

  // A count is due, and the line holds no number in range.
  void unreadable(Reading r, Level level) {
    ++r.score.changes;
    ++r.score.unreadable;
    if (r.score.weight() > heaviest_) return drop(r);
    Change change;
    change.kind = Change::Kind::kUnreadable;
    change.level = level;
    change.line = line_.number;
    change.out_of_range = is_number(line_.shape);
    change.walk_told = line_.walked == Walked::kCountUnread;
    change.kept = level == Level::kDepartment ? r.count_value : 0;
    change.excerpt = excerpt_;
    change.full_width = full_width_;
    if (!record(r, change)) return;
    if (level == Level::kCollege) {
      r.colleges_mode = Colleges::kUncounted;
      r.expect = Expect::kCollegeName;
    } else {
      start_free_count(r, true);
    }
    give(r);
  }

  void department(Reading r, bool free) {
    // A count where the names decide the count before is the next count.
    if (free && count_like()) return drop(r);
    if (blank()) {
      Reading removed = copy(r);
      if (remove_blank(removed, Level::kDepartment)) give(removed);
      if (!empty_name(r, Level::kDepartment)) return;
      if (free) ++r.score.against_counts;
    } else if (!name(r, Level::kDepartment)) {
      return;
    }
    if (free) {
      ++r.names;
    } else if (--r.left == 0) {
      ++r.colleges;
      r.expect = Expect::kCollegeName;
    }
    give(r);
  }

  // A college is over, or none has begun: the next one, or the end.
  void after_college(Reading r) {
    Reading ended = copy(r);
    // Fewer colleges than the count says: it is to be lowered, and then
    // nothing but blank lines may follow; notes after the end go with a
    // college count that is met.
    ended.notes_after_end = ended.colleges_mode != Colleges::kAsWritten ||
                            ended.colleges >= ended.colleges_called_for();
    if (!ended.notes_after_end) ++ended.score.changes;
    ended.expect = Expect::kEnded;
    ended.ended_at = line_.number;
    after_end(ended);

    if (blank()) {
      Reading removed = copy(r);
      if (remove_blank(removed, Level::kCollege)) give(removed);
    }
    if (r.colleges_mode == Colleges::kAsWritten && r.colleges >= r.colleges_called_for()) {
      r.colleges_mode = Colleges::kOver;
      ++r.score.changes;
    }
    if (blank()) {
      if (!empty_name(r, Level::kCollege)) return;
    } else if (!name(r, Level::kCollege)) {
      return;
    }
    r.expect = Expect::kDepartmentCount;
    give(r);
  }

  // Lines after the end are notes, so long as no count stands among them.
  void after_end(Reading r) {
    if (blank()) {
      if (pass_blank(r)) give(r);
      return;
    }
    if (count_like() || !r.notes_after_end) return drop(r);
    if (r.first_left == 0) {
      r.first_left = line_.number;
      r.blank_among_left = line_.number > r.ended_at;
    } else if (r.last_left + 1 < line_.number) {
      r.blank_among_left = true;
    }
    r.last_left = line_.number;
    ++r.score.notes;
    r.number_among_left = r.number_among_left || is_number(line_.shape);
    if (line_.walked == Walked::kCount && !record(r, Change::Kind::kCountAsName, Level::kSchool)) {
      return;
    }
    give(r);
  }

  const NotedLine& line_;
  const std::int64_t heaviest_;
  ChangeTree& tree_;
  ReadingSink& sink_;
  bool may_be_count_ = false;
  bool count_word_ = false;
  Excerpt excerpt_;
  bool full_width_ = false;
};

}  // namespace

void read_line(const Reading* readings, std::size_t count, const NotedLine& line,
               std::int64_t heaviest, ChangeTree& tree, ReadingSink& sink) {
  Ways ways(line, heaviest, tree, sink);
  for (std::size_t i = 0; i < count; ++i) ways.read(readings[i]);
}

bool read_end(Reading& reading, ChangeTree& tree) {
  switch (reading.expect) {
    case Expect::kDepartmentsFree:
      if (!end_free_count(reading, tree)) return false;
      [[fallthrough]];
    case Expect::kCollegeName:
      if (reading.colleges_mode == Colleges::kAsWritten &&
          reading.colleges != reading.colleges_called_for()) {
        ++reading.score.changes;
      }
      return true;
    case Expect::kEnded:
      return true;
    default:
      tree.release(reading.change);
      return false;
  }
}

}  // namespace orglist
