#include "check/check.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "check/check_encoding.h"
#include "check/count_diagnosis.h"
#include "check/line_findings.h"
#include "check/line_scanner.h"
#include "encoding/big5.h"
#include "organisation/walk.h"

namespace orglist {
namespace {

constexpr std::size_t kSampleBytes = 256;  // of a line, looked at for its encoding or quoted
constexpr std::int64_t kSchoolLine = 1;    // the school's name is the file's first line
constexpr std::size_t kShapeSample = 64;   // of a line left, enough to tell a number from a name

Finding make(FindingKind kind, std::int64_t line, Level level = Level::kSchool) {
  Finding finding(kind);
  finding.line = line;
  finding.level = level;
  return finding;
}

const unsigned char* bytes_of(Name name) {
  return reinterpret_cast<const unsigned char*>(name.data);
}

// The line a name read stood on: a read that took its line end has moved on.
std::int64_t line_of_name(const LastRead& read) {
  return read.stop == ReadStop::kLineEnd ? read.line - 1 : read.line;
}

// No name is seen so.
constexpr auto kNeverSeen = static_cast<NameSeen>(0xFF);

}  // namespace

// The walk's visitor that finds what is wrong, step by step, and then reads
// the rest of the file for what only its end can tell. It ends the walk at
// the first step from which on the listing no longer shows the file.
class Checker final : public OrganisationVisitor {
 public:
  Checker(FindingList& findings, LineFixes& fixes, const ConvertingSource* converter, bool diagnose)
      : findings_(findings), fixes_(fixes), lines_(findings, converter), diagnose_(diagnose) {
    record_.keep_fixes_after(fixes.after_line());
  }

  bool on_name(const NamePlace& place, Name name, const LastRead& read) override {
    return on_name_at(place.level, line_of_name(read), name, read);
  }

  // A department's name at `line` that the walk read in place: it took its
  // line end, and holds no NUL.
  void on_department_in_place(std::int64_t line, Name name) {
    LastRead read;
    read.stop = ReadStop::kLineEnd;
    read.stored = name.size;
    read.line = line + 1;
    on_name_at(Level::kDepartment, line, name, read);
  }

  bool on_name_at(Level level, std::int64_t line, Name name, const LastRead& read) {
    if (level == Level::kCollege) departments_.open = false;
    note_name(line, level, name, read);
    if (read.stop == ReadStop::kTooLong) {
      std::memcpy(cut_name_.data(), name.data, kMaxNameBytes);
      await(make(FindingKind::kNameTooLong, line, level), Awaits::kRestOfLine);
      return false;
    }
    lines_.find_in_name(level, line, bytes_of(name), name.size, read.stored);
    if (level == Level::kCollege) ++colleges_listed_;
    if (level == Level::kDepartment) ++departments_listed_;
    return true;
  }

  bool on_count(Level level, Count count, bool was_read, const LastRead& read) override {
    if (!was_read) {
      // A number out of range stands where the count is due; a line that is
      // no number is noted once its text is read.
      if (read.stop == ReadStop::kOutOfRange) {
        NotedLine unread;
        unread.number = read.line;
        unread.shape = LineShape::kNumber;
        unread.in_range = false;
        unread.walked = Walked::kCountUnread;
        note(unread);
      }
      find_why_count_unread(level, count, read);
      return false;
    }
    if (count < 0) {
      Finding negative = make(FindingKind::kNegativeCount, read.line, level);
      negative.count = count;
      add(negative);
    }
    (level == Level::kCollege ? colleges_ : departments_) = {count, read.line, true};
    count_column_ = read.column;
    return true;
  }

  bool on_rest_of_count_line(Level level, Name rest, const LastRead& read) override {
    const OpenCount& count = level == Level::kCollege ? colleges_ : departments_;
    const std::int64_t line = count.line;
    // The count's line is noted once its rest is known: a number with text
    // after it is less likely to be a count than a bare one.
    const bool bare = read.stop != ReadStop::kTooLong && is_blank(bytes_of(rest), rest.size);
    NotedLine counted;
    counted.number = line;
    counted.shape = bare ? LineShape::kNumber : LineShape::kNumberThenText;
    counted.text_apart = !bare && rest.size > 0 && is_blank_byte(bytes_of(rest)[0]);
    counted.value = count.count;
    counted.walked = Walked::kCount;
    note(counted);
    if (read.stop == ReadStop::kTooLong) {
      await(make(FindingKind::kTooMuchAfterCount, line, level), Awaits::kRestOfLine);
      return false;
    }
    find_in_text_after_count(level, line, rest);
    return true;
  }

  bool on_names_empty_from(const NamePlace& first, std::int64_t lines) override {
    if (first.level == Level::kSchool) {
      await(make(FindingKind::kSchoolMissing, kSchoolLine), Awaits::kEndOfData);
      return false;
    }
    if (first.level == Level::kCollege) departments_.open = false;
    const std::int64_t count_line =
        (first.level == Level::kCollege ? colleges_ : departments_).line;
    Finding owed = make(FindingKind::kNamesOwed, count_line, first.level);
    owed.count = first.called_for;
    owed.listed = first.number - 1;
    owed.lines = lines;
    owed.count_line = count_line;
    await(owed, Awaits::kEndOfData);
    return false;
  }

  // Reads what the walk left, to the end of the data, and finds what only
  // the end can tell. `lines_left_are_extra` when the walk is complete and
  // its reader never failed, so that a line left is one the counts do not
  // call for.
  void read_to_the_end(TextReader& text, const LastRead& where, bool lines_left_are_extra) {
    LineScanner scanner(text, where);
    if (awaits_ == Awaits::kRestOfLine) complete_with_rest_of_line(scanner);
    find_lines_left(scanner, lines_left_are_extra);
    if (awaits_ == Awaits::kEndOfData) complete_at_end(text, scanner);
    if (text.ended_at_eof_byte() && text.has_bytes_after_eof_byte()) {
      add(make(FindingKind::kDataAfterEofByte, scanner.line()));
    }
    if (text.read_failed() && !read_failure_reported_) {
      add(make(FindingKind::kUnreadAfterWalk, scanner.line()));
    }
    find_counts_beyond(scanner.lines_in_file());
    // What a read error left unread may hold what the counts call for.
    if (!text.read_failed()) find_count_off();
  }

  std::int64_t colleges_listed() const { return colleges_listed_; }
  bool number_among_names() const { return number_among_names_; }
  std::int64_t departments_listed() const { return departments_listed_; }

 private:
  // What a finding still waits for before it can be told.
  enum class Awaits {
    kNothing,
    kRestOfLine,  // the bytes of its line that the walk left unread
    kEndOfData,   // whether the data ended in a read error, and on which line
  };

  // A count read that the walk is still inside of, and that may call for
  // more lines than the file holds: the count of colleges, and that of the
  // departments of the college being walked. Counts the walk got through
  // were met, so never call for more.
  struct OpenCount {
    Count count = 0;
    std::int64_t line = 0;
    bool open = false;
  };

  void add(const Finding& finding) { findings_.add(finding); }

  void note(const NotedLine& line) {
    if (diagnose_) record_.note(line);
  }

  void await(const Finding& finding, Awaits what) {
    pending_ = finding;
    awaits_ = what;
  }

  void find_why_count_unread(Level level, Count kept, const LastRead& read) {
    Finding unread = make(FindingKind::kCountAtEnd, read.line, level);
    unread.count = kept;
    switch (read.stop) {
      case ReadStop::kNoNumber:
        unread.kind = FindingKind::kCountMissing;
        await(unread, Awaits::kRestOfLine);
        return;
      case ReadStop::kOutOfRange:
        unread.kind = FindingKind::kCountOutOfRange;
        add(unread);
        return;
      case ReadStop::kReadError:
        unread.kind = FindingKind::kCountUnreadable;
        read_failure_reported_ = true;
        add(unread);
        return;
      default:  // the data ended before a digit
        await(unread, Awaits::kEndOfData);
        return;
    }
  }

  void find_in_text_after_count(Level level, std::int64_t line, Name rest) {
    const auto* bytes = bytes_of(rest);
    const std::size_t size = rest.size;
    lines_.find_in_encoding(line, bytes, size, count_column_);
    if (is_blank(bytes, size)) return;
    Finding ignored = make(FindingKind::kTextAfterCount, line, level);
    ignored.excerpt.take(bytes, size, false);
    add(ignored);
  }

  void complete_with_rest_of_line(LineScanner& scanner) {
    unsigned char sample[kSampleBytes];
    LineScanner::Line rest;
    if (!scanner.next(sample, sizeof sample, rest)) rest = LineScanner::Line{};
    const bool goes_on = rest.length > static_cast<std::int64_t>(rest.sampled);
    awaits_ = Awaits::kNothing;
    switch (pending_.kind) {
      case FindingKind::kNameTooLong: {
        pending_.length = static_cast<std::int64_t>(kMaxNameBytes) + rest.length;
        unsigned char line[kMaxNameBytes + kSampleBytes];
        std::memcpy(line, cut_name_.data(), kMaxNameBytes);
        std::memcpy(line + kMaxNameBytes, sample, rest.sampled);
        const std::size_t size = kMaxNameBytes + rest.sampled;
        // A clerk counts characters, not bytes: a Big5 pair is one.
        if (!goes_on) {
          pending_.characters = 0;
          for (std::size_t i = 0; i < size; i += big5_character_length(line + i, size - i)) {
            ++pending_.characters;
          }
        }
        add(pending_);
        // Only the bytes the listing reads; the rest of the line is never read.
        lines_.find_in_encoding(pending_.line, line, whole_characters(line, kMaxNameBytes, true),
                                0);
        return;
      }
      case FindingKind::kTooMuchAfterCount:
        pending_.length = static_cast<std::int64_t>(kMaxNameBytes) + rest.length;
        add(pending_);
        return;
      case FindingKind::kCountMissing: {
        NotedLine unread;
        unread.number = pending_.line;
        // A name to the diagnosis, unless its digits are full-width.
        unread.shape = shape_of(sample, rest.sampled, unread.value, unread.in_range,
                                &unread.text_apart, &unread.full_width);
        if (!unread.full_width) unread.shape = LineShape::kName;
        unread.walked = Walked::kCountUnread;
        unread.text = sample;
        unread.text_size = rest.sampled;
        unread.text_cut = goes_on;
        note(unread);
        pending_.excerpt.take(sample, rest.sampled, goes_on);
        pending_.full_width = is_full_width_digit_or_space(sample, rest.sampled);
        // Told so only where no change explains the file; one that does
        // takes this finding back.
        pending_.reads_as_name = !unread.full_width && !may_be_count(sample, rest.sampled, goes_on);
        add(pending_);
        return;
      }
      default:
        return;
    }
  }

  void find_lines_left(LineScanner& scanner, bool lines_left_are_extra) {
    std::int64_t first_extra = 0;
    std::int64_t extra = 0;
    LineScanner::Line line;
    unsigned char sample[kShapeSample];
    while (scanner.next(sample, sizeof sample, line)) {
      note_left(line, sample);
      if (!lines_left_are_extra) continue;
      if (first_extra == 0 && !line.blank) first_extra = line.number;
      if (first_extra != 0) ++extra;
    }
    if (extra == 0) return;
    Finding ignored = make(FindingKind::kLinesIgnored, first_extra);
    ignored.lines = extra;
    add(ignored);
  }

  // The end of the data left the finding waiting: tells it on the line
  // where reading failed, if it did, else on the file's last line at most.
  void complete_at_end(const TextReader& text, const LineScanner& scanner) {
    awaits_ = Awaits::kNothing;
    if (text.read_failed()) {
      read_failure_reported_ = true;
      pending_.line = scanner.line();
      if (pending_.kind == FindingKind::kSchoolMissing) {
        pending_.kind = FindingKind::kSchoolUnreadable;
      } else if (pending_.kind == FindingKind::kNamesOwed) {
        pending_.kind = FindingKind::kNamesUnreadable;
      } else {
        pending_.kind = FindingKind::kCountUnreadable;
      }
    } else if (pending_.kind == FindingKind::kCountAtEnd) {
      pending_.line = std::min(pending_.line, std::max<std::int64_t>(scanner.lines_in_file(), 1));
    }
    add(pending_);
  }

  // The shape of a name line, for the record of counts; a number where a name
  // is due is what a count off by some lines leaves.
  void note_name(std::int64_t line, Level level, Name name, const LastRead& read) {
    if (!diagnose_) {
      // Only whether a name may be a count: then the diagnosis may read
      // the file otherwise than the walk.
      const auto* text = bytes_of(name);
      // A name that starts with a pair of no full-width form, as nearly
      // every name does, starts with no blank and no part of a number.
      if (name.size > 0 && text[0] >= 0x80 && text[0] != wide::kSpace[0] &&
          text[0] != wide::kDigitLead) {
        return;
      }
      std::size_t i = 0;
      while (i < name.size && is_blank_byte(text[i])) ++i;
      const std::size_t left = name.size - i;
      std::size_t length = 0;
      if (left > 0 &&
          big5_text_count_char(text + i, left, length).part != CountChar::Part::kOther) {
        NotedLine noted;
        const LineShape shape =
            shape_of(text, name.size, noted.value, noted.in_range, nullptr, &noted.full_width);
        number_among_names_ = number_among_names_ || is_number(shape);
      }
      return;
    }
    NotedLine noted;
    noted.number = line;
    noted.text = bytes_of(name);
    noted.text_size = name.size;
    noted.text_cut = read.stop == ReadStop::kTooLong;
    noted.shape = shape_of(noted.text, noted.text_size, noted.value, noted.in_range,
                           &noted.text_apart, &noted.full_width);
    // Blanks, then more than the name holds: not blank.
    if (noted.text_cut && noted.shape == LineShape::kBlank) noted.shape = LineShape::kName;
    noted.walked = Walked::kName;
    noted.walked_level = level;
    note(noted);
  }

  void note_left(const LineScanner::Line& line, const unsigned char* sample) {
    if (!diagnose_) return;
    NotedLine noted;
    noted.number = line.number;
    noted.text = sample;
    noted.text_size = line.sampled;
    noted.text_cut = line.length > static_cast<std::int64_t>(line.sampled);
    noted.shape = shape_of(sample, line.sampled, noted.value, noted.in_range, &noted.text_apart,
                           &noted.full_width);
    // Spaces past the sample, and then text.
    if (noted.shape == LineShape::kBlank && !line.blank) noted.shape = LineShape::kName;
    note(noted);
  }

  // Tells every count (and blank line) that puts later lines off, each in
  // place of what the walk stumbled on after it, where changes to them
  // explain the whole file; and gives the changes as data.
  void find_count_off() {
    if (!diagnose_) return;
    const CountExplanation* explanation = record_.explain();
    if (explanation != nullptr) explanation->apply(findings_, fixes_);
  }

  void find_counts_beyond(std::int64_t lines_in_file) {
    const std::pair<Level, const OpenCount*> counts[] = {{Level::kCollege, &colleges_},
                                                         {Level::kDepartment, &departments_}};
    for (const auto& [level, open] : counts) {
      if (!open->open || open->count <= lines_in_file) continue;
      Finding beyond = make(FindingKind::kCountBeyondFile, open->line, level);
      beyond.count = open->count;
      beyond.lines = lines_in_file;
      add(beyond);
    }
  }

  FindingList& findings_;
  LineFixes& fixes_;
  LineFindings lines_;
  OpenCount colleges_;
  OpenCount departments_;
  std::int64_t count_column_ = 0;  // where the text after the last count read starts
  std::int64_t colleges_listed_ = 0;
  std::int64_t departments_listed_ = 0;
  Finding pending_;
  Awaits awaits_ = Awaits::kNothing;
  NameBuffer cut_name_{};
  bool read_failure_reported_ = false;
  const bool diagnose_;
  bool number_among_names_ = false;
  CountDiagnosis record_;
};

void check_organisation(OrganisationReader& reader, const ConvertingSource* converter,
                        CheckResult& result, bool diagnose) {
  CheckWalk check(result, converter, diagnose);
  const bool complete = walk_organisation(reader, check) == WalkEnd::kComplete;
  check.finish(reader, complete);
}

CheckWalk::CheckWalk(CheckResult& result, const ConvertingSource* converter, bool diagnose)
    : checker_(std::make_unique<Checker>(result.findings, result.fixes, converter, diagnose)),
      result_(result),
      converter_(converter),
      diagnose_(diagnose),
      passed_over_(diagnose ? kNeverSeen : NameSeen::kQuiet),
      plain_(diagnose ? kNeverSeen : NameSeen::kPlain) {}

CheckWalk::~CheckWalk() = default;

bool CheckWalk::on_name(const NamePlace& place, Name name, const LastRead& read) {
  expect_next_name(read);
  return went_on(checker_->on_name(place, name, read));
}

bool CheckWalk::on_count(Level level, Count count, bool was_read, const LastRead& read) {
  return went_on(checker_->on_count(level, count, was_read, read));
}

bool CheckWalk::on_rest_of_count_line(Level level, Name rest, const LastRead& read) {
  expect_next_name(read);
  return went_on(checker_->on_rest_of_count_line(level, rest, read));
}

bool CheckWalk::on_names_empty_from(const NamePlace& first, std::int64_t lines) {
  return went_on(checker_->on_names_empty_from(first, lines));
}

bool CheckWalk::on_department_named(std::int64_t line, Name name) {
  if (ended_walk_) return false;
  checker_->on_department_in_place(line, name);
  return true;
}

void CheckWalk::finish(OrganisationReader& reader, bool complete) {
  Checker& checker = *checker_;
  FindingList& findings = result_.findings;
  const UnconvertibleRead converted =
      converter_ != nullptr
          ? converter_->unconvertible_through(reader.last_read().line, reader.last_read().column)
          : UnconvertibleRead{};
  checker.read_to_the_end(reader.text_after_walk(), reader.last_read(),
                          complete && !reader.is_failed());
  if (converter_ != nullptr) add_conversion_findings(findings, *converter_, converted);
  findings.sort_by_line();
  result_.colleges_listed = checker.colleges_listed();
  result_.departments_listed = checker.departments_listed() + quiet_departments_;
  result_.read_as = converter_ != nullptr ? converter_->found() : FoundEncoding::kBig5;
  // What only the walk's own reading of the lines tells stands as found; a
  // count off shows in something else.
  const auto walk_alone_tells = [](const Finding& f) {
    switch (f.kind) {
      case FindingKind::kByteOrderMark:
      case FindingKind::kUtf8Text:
      case FindingKind::kUtf8TextAgain:
      case FindingKind::kStrayUtf8Mark:
        return true;
      default:
        return is_judged_on_explanation(f.kind) && f.kind != FindingKind::kNameTooLong;
    }
  };
  result_.needs_diagnosis =
      !diagnose_ && (!complete || checker.number_among_names() ||
                     findings.any_kept([&](const Finding& f) { return !walk_alone_tells(f); }) ||
                     findings.not_shown() > 0);
}

}  // namespace orglist
