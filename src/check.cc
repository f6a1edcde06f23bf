/*
 * Checks an organisation file by reading it through the same OrganisationReader calls that a
 * listing needs, and reports where the listing would go wrong. The walk follows the nested counts
 * and stops at the first failure; the rest of the file is then read for its line total and ignored
 * lines, and large counts are weighed against that total. Messages are built in fixed buffers,
 * collected as diagnostics, sorted by line and written with a closing summary. The reader is used
 * up by one check, and run_check turns the outcome into an exit status.
 */
#include "check.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "big5.h"
#include "exit_status.h"
#include "messages.h"

namespace orglist {
namespace {

constexpr std::size_t kMaxShown = 50;  // diagnostics kept; the rest are only counted
// Shared by Text and Diagnostic, so a finished message fits when it is copied from one to the
// other.
constexpr std::size_t kTextBytes = 240;
constexpr std::size_t kQuotedBytes = 40;  // of a line's text quoted in a message
// A longer line is examined in its first 256 bytes only, though its full length is still counted.
constexpr std::size_t kLineCopyBytes = 256;

// A message under construction in a fixed buffer; what does not fit is cut.
class Text {
 public:
  Text& operator<<(std::string_view text) {
    for (char c : text) put(c);
    return *this;
  }
  Text& operator<<(long long number) {
    char digits[24];
    std::size_t n = 0;
    // Negated as unsigned, since the lowest value has no positive counterpart:
    // -9223372036854775808 becomes 9223372036854775808 without signed overflow.
    unsigned long long magnitude =
        number < 0 ? 0ULL - static_cast<unsigned long long>(number) : number;
    // Digits come out lowest first and are put in reverse: 305 is stored as 5, 0, 3. The do loop
    // makes 0 print as "0" rather than as nothing.
    do {
      digits[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude > 0);
    if (number < 0) put('-');
    while (n > 0) put(digits[--n]);
    return *this;
  }
  Text& operator<<(char c) {
    put(c);
    return *this;
  }
  // Without the int and long overloads such a number would be ambiguous between long long and
  // char.
  Text& operator<<(int number) { return *this << static_cast<long long>(number); }
  Text& operator<<(long number) { return *this << static_cast<long long>(number); }

  // `bytes` in double quotes, as the listing would show them, but with
  // control bytes spelled out so that none reaches the terminal; cut at
  // kQuotedBytes with "...".
  Text& quoted(const unsigned char* bytes, std::size_t size) {
    put('"');
    for (std::size_t i = 0; i < size && i < kQuotedBytes; ++i) {
      const unsigned char b = bytes[i];
      if (b < 0x20 || b == 0x7F) {
        hex(b);
      } else {
        put(static_cast<char>(b));
      }
    }
    put('"');
    if (size > kQuotedBytes) *this << "...";
    return *this;
  }

  // Two upper-case digits after \x, so 0x1B reads \x1B.
  Text& hex(unsigned char byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    *this << "\\x";
    put(kDigits[byte >> 4]);
    put(kDigits[byte & 15]);
    return *this;
  }

  // Points into this object's buffer, so it must not outlive the Text.
  std::string_view view() const { return std::string_view(text_, size_); }

 private:
  // Drops the byte once the buffer is full; nothing tells the caller that a message was cut.
  void put(char c) {
    if (size_ < kTextBytes) text_[size_++] = c;
  }

  char text_[kTextBytes];
  std::size_t size_ = 0;
};

enum class Severity { kError, kWarning };

// One stored report. The text is not NUL-terminated: `size` says how much of it counts.
struct Diagnostic {
  long line = 0;
  Severity severity = Severity::kError;
  char text[kTextBytes];
  std::size_t size = 0;
};

enum class Level { kCollege, kDepartment };

const char* plural(Level level) { return level == Level::kCollege ? "colleges" : "departments"; }
const char* singular(Level level) { return level == Level::kCollege ? "college" : "department"; }

// Spaces and the bytes 0x09 to 0x0D count as blank, and so does an empty line.
bool is_blank(const unsigned char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != ' ' && (bytes[i] < 0x09 || bytes[i] > 0x0D)) return false;
  }
  return true;
}

// Where the bytes stop being Big5 text: their size if they never do.
std::size_t first_non_big5(const unsigned char* bytes, std::size_t size) {
  // ASCII advances by one byte and a Big5 pair by two, so a second byte is never taken for a first
  // one. The size left is passed along to bound the look at the second byte.
  std::size_t i = 0;
  while (i < size) {
    if (bytes[i] < 0x80) {
      ++i;
    } else if (big5_character_length(bytes + i, size - i) == 2) {
      i += 2;
    } else {
      return i;
    }
  }
  return size;
}

// Whether the bytes are UTF-8 text with at least one character beyond ASCII.
bool looks_like_utf8(const unsigned char* bytes, std::size_t size) {
  bool beyond_ascii = false;
  std::size_t i = 0;
  while (i < size) {
    const unsigned char b = bytes[i];
    std::size_t follow = 0;
    if (b < 0x80) {
      ++i;
      continue;
    }
    // 0x80 to 0xC1 and 0xF5 upward cannot begin a UTF-8 character, so such a byte settles the
    // matter.
    if (b >= 0xC2 && b <= 0xDF) {
      follow = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      follow = 2;
    } else if (b >= 0xF0 && b <= 0xF4) {
      follow = 3;
    } else {
      return false;
    }
    // A line cut short may end inside its last character.
    for (std::size_t k = 1; k <= follow && i + k < size; ++k) {
      // Each following byte must be 10xxxxxx. For a line cut to E5 AD, two bytes should follow but
      // one is there to test; it passes, and the step of 3 ends the loop.
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
    }
    beyond_ascii = true;
    i += follow + 1;
  }
  return beyond_ascii;
}

// A full-width digit or space, as a Chinese input method types them.
bool is_full_width_digit_or_space(const unsigned char* bytes, std::size_t size) {
  if (size < 2) return false;
  return (bytes[0] == 0xA2 && bytes[1] >= 0xAF && bytes[1] <= 0xB8) ||
         (bytes[0] == 0xA1 && bytes[1] == 0x40);
}

// One check of one file. The members carry what the walk learns to the later steps, so an instance
// is good for a single run.
class Checker {
 public:
  Checker(OrganisationReader& reader, const char* file_name)
      : reader_(reader), file_name_(file_name) {}

  // The order matters: the walk sets complete_, which reading to the end consults; that step sets
  // lines_in_file_, which the large counts need; and the report comes last because the earlier
  // steps all add to it.
  CheckSummary run(TextOutput& out) {
    walk();
    read_to_the_end();
    report_suspicious_counts();
    write_report(out);
    return summary_;
  }

 private:
  // The count that called for a name, and how many names it has had so far. If the file ends
  // there, the report goes to the count's line, where the number can be lowered.
  struct Owed {
    Level level;
    long count_line;
    Count count;
    Count listed;
  };

  // A count larger than its own line number, kept until the file's length is known.
  struct SuspiciousCount {
    Level level;
    long line;
    Count count;
  };

  // The walk of the listing, step by step; false once the reader has failed.
  void walk() {
    // The file is a school name, the number of colleges, then for each college its name, its
    // number of departments and their names. "S", "1", "C", "0" is thus one college without
    // departments. A negative count runs no loop.
    NameBuffer name;
    if (!take_name(name, "the school name", nullptr)) return;
    Count colleges = 0;
    Count departments = 0;
    if (!take_count(colleges, Level::kCollege, 0)) return;
    for (Count c = 0; c < colleges; ++c) {
      Owed college{Level::kCollege, colleges_line_, colleges, c};
      if (!take_name(name, "a college name", &college)) return;
      ++colleges_listed_;
      // `departments` outlives the loop pass because a failed read leaves the previous college's
      // number in place. It is also passed by value, so take_count can still tell what that number
      // was.
      if (!take_count(departments, Level::kDepartment, departments)) return;
      for (Count d = 0; d < departments; ++d) {
        Owed department{Level::kDepartment, departments_line_, departments, d};
        if (!take_name(name, "a department name", &department)) return;
        ++departments_listed_;
      }
    }
    // Reached only when all that the counts call for has been read. Until then, lines left over
    // are not reported as ignored.
    complete_ = true;
  }

  // Reads one name and reports its faults. False ends the walk: the name was too long, or there
  // was nothing left to read. `owed` is null for the school name, which no count calls for.
  bool take_name(NameBuffer& name, const char* what, const Owed* owed) {
    // Taken before the read, which moves the reader on to the next line.
    const long line = reader_.line_number();
    reader_.read_name(name);
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    const std::size_t size = std::strlen(name.data());
    switch (reader_.last_stop()) {
      case ReadStop::kTooLong: {
        unsigned char copy[kLineCopyBytes];
        // The name's first part is already in the buffer and the rest is still in the reader. They
        // are joined so that the encoding check sees characters that span the cut.
        std::memcpy(copy, bytes, kMaxNameBytes);
        const long rest =
            reader_.read_rest_for_report(copy + kMaxNameBytes, sizeof copy - kMaxNameBytes);
        // The full length, which may exceed the copy: 49 bytes and a rest of 251 give 300, of
        // which 256 are checked below.
        const long length = static_cast<long>(kMaxNameBytes) + (rest > 0 ? rest : 0);
        Text text;
        text << what << " of " << length
             << " bytes is over the limit of 49; the listing would cut it to 49 bytes and list"
                " every later name empty. Shorten it";
        add(line, Severity::kError, text);
        const std::size_t copied = static_cast<std::size_t>(length) < sizeof copy
                                       ? static_cast<std::size_t>(length)
                                       : sizeof copy;
        check_encoding(line, copy, copied);
        return false;
      }
      case ReadStop::kLineEnd:
      case ReadStop::kEndOfData:
        // A last line without a line end also stops at the end of data, but it has not failed and
        // is a name like any other. The failed case goes on to the report of a missing name.
        if (!reader_.is_failed()) {
          check_encoding(line, bytes, size);
          // strlen stops at the first NUL, while the reader knows the size it read. For "AB", a
          // NUL and "CD" the text is 2 bytes long, so the NUL is reported at column 3.
          if (size < reader_.last_name_size()) {
            Text text;
            text << "a NUL byte at column " << static_cast<long long>(size + 1) << " cuts " << what
                 << " short; the listing shows only what stands before it. Remove the byte";
            add(line, Severity::kError, text);
          }
          // A warning, not an end to the walk: the reader has not failed, and later names can
          // still be read.
          if (name[0] == '\0') {
            Text text;
            text << what
                 << " is empty; a blank line may stand before a count, but before a name it"
                    " moves every later line one place";
            add(line, Severity::kWarning, text);
          }
          return true;
        }
        break;
      default:
        break;
    }
    // Not a byte left where the name is due.
    Text text;
    if (owed == nullptr) {
      text << "the file ends before the school name; the listing would show an empty school";
      add(line, Severity::kError, text);
    } else {
      // With 3 departments called for and 1 listed, the message speaks of the other 2.
      text << owed->count << ' ' << plural(owed->level) << " called for here, but the file ends"
           << " after " << owed->listed << "; the listing would list the other "
           << static_cast<long long>(owed->count) - owed->listed
           << " with empty names. Add them or lower the count";
      add(owed->count_line, Severity::kError, text);
    }
    return false;
  }

  // Reads a count and the rest of its line. `previous` is the count that a
  // failed read leaves in place.
  bool take_count(Count& count, Level level, Count previous) {
    reader_.read_count(count);
    // Taken after the read, unlike in take_name: blank lines may stand before a count, and the
    // report should name the line the number is on.
    const long line = reader_.line_number();
    (level == Level::kCollege ? colleges_line_ : departments_line_) = line;
    const ReadStop stop = reader_.last_stop();
    if (reader_.is_failed()) {
      Text text;
      // The reader has failed but can still hand over the rest of the line for the message. A
      // negative size means nothing was left, and is quoted as an empty text.
      if (stop == ReadStop::kNoNumber) {
        unsigned char rest[kLineCopyBytes];
        const long size = reader_.read_rest_for_report(rest, sizeof rest);
        const std::size_t shown =
            size > 0 ? (static_cast<std::size_t>(size) < sizeof rest ? size : sizeof rest) : 0;
        text << "the number of " << plural(level) << " is due, but the line holds ";
        text.quoted(rest, shown);
        if (is_full_width_digit_or_space(rest, shown)) text << " (full-width)";
        text << "; " << failed_count_effect(level, previous) << ". Write it in digits 0-9";
      } else if (stop == ReadStop::kOutOfRange) {
        text << "the number of " << plural(level) << " is out of range (-2147483648 to "
             << "2147483647); " << failed_count_effect(level, previous);
      } else if (stop == ReadStop::kReadError) {
        text << "the file could not be read here; " << failed_count_effect(level, previous);
      } else {
        text << "the file ends where the number of " << plural(level) << " is due; "
             << failed_count_effect(level, previous);
      }
      add(line, Severity::kError, text);
      return false;
    }
    if (count < 0) {
      Text text;
      text << "a negative number of " << plural(level) << " (" << count << ") lists none";
      add(line, Severity::kWarning, text);
    }
    // Remembered before the rest of the line is read, so the count is still weighed if that text
    // ends the walk.
    remember_if_large(level, line, count);
    return take_rest_of_count_line(line, level);
  }

  // Keeps the largest counts met, to be weighed against the file's size
  // once its end is known.
  void remember_if_large(Level level, long line, Count count) {
    if (count <= line) return;
    std::size_t slot = suspicious_size_;
    // With the slots full, the smallest count kept gives way, and only to a larger one. The
    // largest counts therefore survive, whatever order they come in.
    if (suspicious_size_ == kMaxSuspicious) {
      slot = 0;
      for (std::size_t i = 1; i < kMaxSuspicious; ++i) {
        if (suspicious_[i].count < suspicious_[slot].count) slot = i;
      }
      if (suspicious_[slot].count >= count) return;
    } else {
      ++suspicious_size_;
    }
    suspicious_[slot] = {level, line, count};
  }

  // Says what the listing does after a failed count. For departments it depends on the number left
  // over from the previous college: above 0 it is repeated, otherwise no departments follow.
  const char* failed_count_effect(Level level, Count previous) {
    if (level == Level::kCollege) return "the listing would list no college";
    if (previous > 0) {
      return "the listing would repeat the last number of departments read, with empty names,"
             " for this college and every later one";
    }
    return "the listing would list this college and every later one with an empty name and no"
           " departments";
  }

  // The reader leaves the text after a number in place, so it has to be consumed as a name before
  // the next real name can be read. False, for text over the limit, ends the walk.
  bool take_rest_of_count_line(long line, Level level) {
    NameBuffer rest;
    reader_.read_name(rest);
    const auto* bytes = reinterpret_cast<const unsigned char*>(rest.data());
    if (reader_.last_stop() == ReadStop::kTooLong) {
      unsigned char more[kLineCopyBytes];
      const long extra = reader_.read_rest_for_report(more, sizeof more);
      Text text;
      text << (static_cast<long>(kMaxNameBytes) + (extra > 0 ? extra : 0))
           << " bytes stand after the number of " << plural(level)
           << ", over the limit of 49; the listing would list every later name empty. Shorten"
              " them or remove them";
      add(line, Severity::kError, text);
      return false;
    }
    // A count on the last line, without a line end: the reader fails here,
    // and a name that is still due reports it.
    if (reader_.is_failed()) return true;
    const std::size_t size = std::strlen(rest.data());
    check_encoding(line, bytes, size);
    // Blanks after a number are harmless and go unreported; other text draws a warning with the
    // text quoted.
    if (!is_blank(bytes, size)) {
      Text text;
      text << "the text after the number of " << plural(level) << " is ignored: ";
      text.quoted(bytes, size);
      add(line, Severity::kWarning, text);
    }
    return true;
  }

  void check_encoding(long line, const unsigned char* bytes, std::size_t size) {
    // Tested before Big5, because the mark can pass for it: followed by "S", the bytes EF BB BF 53
    // fall into two pairs. One UTF-8 report is made per file, whichever line it comes from.
    if (line == 1 && size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
      if (!utf8_reported_) {
        add(line, Severity::kError,
            Text() << "the file starts with a UTF-8 byte order mark: it is UTF-8, not Big5 (code"
                      " page 950). Convert it with iconv -f UTF-8 -t BIG5");
      }
      utf8_reported_ = true;
      return;
    }
    const std::size_t at = first_non_big5(bytes, size);
    if (at == size) return;
    // Asked only after Big5 has failed, so bytes that are valid as Big5 are taken as such. A UTF-8
    // line gets one message with the remedy instead of a complaint about its first odd byte.
    if (looks_like_utf8(bytes, size)) {
      if (!utf8_reported_) {
        add(line, Severity::kError,
            Text() << "the line is UTF-8 text, not Big5 (code page 950), and the file likely"
                      " all is. Convert it with iconv -f UTF-8 -t BIG5");
      }
      utf8_reported_ = true;
      return;
    }
    Text text;
    text << "byte ";
    // Columns count bytes from 1, so index 0 is column 1.
    text.hex(bytes[at]) << " at column " << static_cast<long long>(at + 1)
                        << " is not Big5 (code page 950) text";
    if (is_big5_lead(bytes[at])) text << ": a first byte without its second";
    add(line, Severity::kError, text);
  }

  // Reads what the walk left, for the trailing lines, the 0x1A byte and the
  // number of lines the file holds.
  void read_to_the_end() {
    unsigned char line_bytes[kLineCopyBytes];
    long first_ignored = 0;
    long ignored = 0;
    long last_line = reader_.line_number() - 1;
    for (;;) {
      const long line = reader_.line_number();
      const long size = reader_.read_rest_for_report(line_bytes, sizeof line_bytes);
      if (size < 0) break;
      last_line = line;
      // Lines are still counted after an early stop, for the sake of the total, but they are not
      // called ignored: the walk never got to the point of needing no more.
      if (!complete_ || reader_.is_failed()) continue;
      const std::size_t copied =
          static_cast<std::size_t>(size) < sizeof line_bytes ? size : sizeof line_bytes;
      // Blank lines before the first leftover text are passed over; those after it count. A blank
      // line, "x" and another blank line give 2 ignored lines, starting at "x".
      if (first_ignored == 0 && !is_blank(line_bytes, copied)) first_ignored = line;
      if (first_ignored != 0) ++ignored;
    }
    lines_in_file_ = last_line > 0 ? last_line : 0;
    if (ignored > 0) {
      add(first_ignored, Severity::kWarning,
          Text() << ignored << (ignored == 1 ? " line" : " lines")
                 << " from here on are ignored: the numbers call for no more. Remove them or"
                    " raise a number");
    }
    if (reader_.ended_at_eof_byte() && reader_.has_bytes_after_eof_byte()) {
      add(reader_.line_number(), Severity::kError,
          Text() << "a byte 0x1A ends the data here, and what follows it is never read. Remove"
                    " the byte");
    }
  }

  void report_suspicious_counts() {
    for (std::size_t i = 0; i < suspicious_size_; ++i) {
      const SuspiciousCount& s = suspicious_[i];
      // A count equal to the total passes: 40 in a file of 40 lines is not reported, 41 is.
      if (s.count <= lines_in_file_) continue;
      add(s.line, Severity::kWarning,
          Text() << "the number " << s.count << " calls for more " << singular(s.level)
                 << " lines than the whole file holds (" << lines_in_file_
                 << "); the listing would write them all");
    }
  }

  // Tallies each report but stores the first 50 in the order they are made, so reports from the
  // end of the run are the likeliest to be hidden.
  void add(long line, Severity severity, const Text& text) {
    (severity == Severity::kError ? summary_.errors : summary_.warnings) += 1;
    if (shown_ == kMaxShown) return;
    Diagnostic& d = diagnostics_[shown_++];
    d.line = line;
    d.severity = severity;
    // The bytes are copied because `text` is often a temporary that is gone once the call returns.
    const std::string_view view = text.view();
    d.size = view.size();
    std::memcpy(d.text, view.data(), view.size());
  }

  void write_report(TextOutput& out) {
    // In line order; a few reports come only once the end is known.
    for (std::size_t i = 1; i < shown_; ++i) {
      // An insertion sort, short enough for at most 50 entries. The strict comparison keeps
      // reports on the same line in the order they were made.
      for (std::size_t j = i; j > 0 && diagnostics_[j - 1].line > diagnostics_[j].line; --j) {
        std::swap(diagnostics_[j - 1], diagnostics_[j]);
      }
    }
    for (std::size_t i = 0; i < shown_; ++i) {
      const Diagnostic& d = diagnostics_[i];
      out.write_native(file_name_);
      out.write(":");
      out.write_number(d.line);
      out.write(d.severity == Severity::kError ? ": error: " : ": warning: ");
      out.write(std::string_view(d.text, d.size));
      out.write("\n");
      out.flush();
    }
    out.write_native(file_name_);
    Text summary;
    summary << ": ";
    if (summary_.errors == 0 && summary_.warnings == 0) {
      summary << "no problems found: 1 school, " << colleges_listed_
              << (colleges_listed_ == 1 ? " college, " : " colleges, ") << departments_listed_
              << (departments_listed_ == 1 ? " department" : " departments");
    } else {
      summary << summary_.errors << (summary_.errors == 1 ? " error, " : " errors, ")
              << summary_.warnings << (summary_.warnings == 1 ? " warning" : " warnings");
      if (summary_.errors > 0) summary << "; the listing would not show what the file means";
      // With 60 reports and 50 of them stored, 10 are announced as not shown.
      const int hidden = summary_.errors + summary_.warnings - static_cast<int>(shown_);
      if (hidden > 0) summary << "; " << hidden << " more not shown";
    }
    out.write(summary.view());
    out.write("\n");
    out.flush();
  }

  static constexpr std::size_t kMaxSuspicious = 16;

  OrganisationReader& reader_;
  const char* file_name_;
  CheckSummary summary_;
  // Held inside the object, so a Checker on the stack takes over 12000 bytes for the texts alone.
  Diagnostic diagnostics_[kMaxShown];
  std::size_t shown_ = 0;
  SuspiciousCount suspicious_[kMaxSuspicious];
  std::size_t suspicious_size_ = 0;
  long colleges_line_ = 0;
  // The line of the latest department count, overwritten at each college.
  long departments_line_ = 0;
  long colleges_listed_ = 0;
  long departments_listed_ = 0;
  long lines_in_file_ = 0;
  bool complete_ = false;
  bool utf8_reported_ = false;
};

}  // namespace

// Reads `reader` to its end, so it must come fresh from the start of the file and cannot be listed
// from afterwards.
CheckSummary check_organisation(OrganisationReader& reader, const char* file_name,
                                TextOutput& out) {
  Checker checker(reader, file_name);
  return checker.run(out);
}

// The statuses have an order: a file that cannot be opened, then output that could not be written,
// then errors found. Warnings alone still give kExitOk.
int run_check(Platform& platform, const OrganisationSource& source) {
  const char* file_name = source.name;
  TextOutput out(platform.standard_output());
  OpenResult opened = platform.open_organisation(source);
  if (!opened.ok()) {
    // Not into the file itself.
    TextOutput err(platform.standard_error(), LineEnd::kLf);
    TextOutput& to = opened.failure() == OpenFailure::kIsStandardOutput ? err : out;
    const Messages messages(platform);
    Messages::write(
        to, messages.tr("%s: error: cannot open it: %s\n"),
        {MessageArg::native(file_name), MessageArg::text(messages.tr(opened.reason()))});
    to.flush();
    return kExitCannotOpen;
  }
  OrganisationReader reader(opened.take_file());
  const CheckSummary summary = check_organisation(reader, file_name, out);
  // Tested before the errors, since the report that would explain them may not have come through.
  if (out.failed()) return kExitWriteFailed;
  return summary.errors > 0 ? kExitErrorsFound : kExitOk;
}

}  // namespace orglist
