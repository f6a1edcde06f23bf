#include "check/check_messages.h"

#include <string>
#include <string_view>

#include "check/encoding_messages.h"
#include "output/shown_text.h"

namespace orglist {
namespace {

using std::string_view;

struct Words {
  const Messages& messages;

  const char* plural(Level level) const {
    return level == Level::kCollege ? messages.tr("colleges") : messages.tr("departments");
  }
  const char* singular(Level level) const {
    return level == Level::kCollege ? messages.tr("college") : messages.tr("department");
  }
  const char* name_of(Level level) const {
    switch (level) {
      case Level::kSchool:
        return messages.tr("the school name");
      case Level::kCollege:
        return messages.tr("a college name");
      case Level::kDepartment:
        break;
    }
    return messages.tr("a department name");
  }

  // What the listing makes of a count it cannot read, which keeps `kept`.
  const char* failed_count_effect(Level level, std::int64_t kept) const {
    if (level == Level::kCollege) return messages.tr("the listing would list no college");
    if (kept > 0) {
      return messages.tr(
          "the listing would repeat the last number of departments read, with empty names, for"
          " this college and every later one");
    }
    return messages.tr(
        "the listing would list this college and every later one with an empty name and no"
        " departments");
  }
};

MessageArg text(const char* utf8) { return MessageArg::text(utf8); }

// The number that picks a message's singular or plural form. A negative
// count takes the plural, as 1 is the only number that does not.
std::uint64_t count_form(std::int64_t n) { return static_cast<std::uint64_t>(n); }

// The excerpt in double quotes, "..." after it when the line goes on. A TAB
// is spelled out as well, so that the quote shows where one stands.
void write_quoted(TextOutput& out, const Excerpt& excerpt) {
  out.write("\"");
  const string_view bytes(reinterpret_cast<const char*>(excerpt.bytes), excerpt.size);
  std::size_t from = 0;
  for (std::size_t tab; (tab = bytes.find('\t', from)) != string_view::npos; from = tab + 1) {
    out.write_spelled_out(bytes.substr(from, tab - from));
    out.write("\\x09");
  }
  out.write_spelled_out(bytes.substr(from));
  out.write("\"");
  if (excerpt.cut) out.write("...");
}

// The empty names that the listing writes from the first one a short file
// leaves empty: the other names of its level only, or more after them.
void write_empty_names(TextOutput& out, const Messages& m, const Finding& f) {
  const std::int64_t others = f.count - f.listed;
  if (f.lines == others) {
    Messages::write(out, m.tr("the listing would list the other %d with empty names"), {others});
    return;
  }
  Messages::write(out,
                  m.tr_plural("the listing would write %1$d line with empty names: the other %2$d"
                              " and %3$d more that the numbers read call for",
                              "the listing would write %1$d lines with empty names: the other %2$d"
                              " and %3$d more that the numbers read call for",
                              count_form(f.lines)),
                  {f.lines, others, f.lines - others});
}

void write_text(TextOutput& out, const Messages& m, const Finding& f) {
  if (write_encoding_text(out, m, f)) return;
  const Words w{m};
  switch (f.kind) {
    case FindingKind::kNameTooLong:
      if (f.characters >= 0) {
        Messages::write(out,
                        m.tr("%1$s of %2$d bytes (%3$d characters) is over the limit of 49 bytes"
                             " (24 Chinese characters); the listing would cut it to 49 bytes and"
                             " list every later name empty. Shorten it"),
                        {text(w.name_of(f.level)), f.length, f.characters});
      } else {
        Messages::write(out,
                        m.tr("%1$s of %2$d bytes is over the limit of 49 bytes (24 Chinese"
                             " characters); the listing would cut it to 49 bytes and list every"
                             " later name empty. Shorten it"),
                        {text(w.name_of(f.level)), f.length});
      }
      return;
    case FindingKind::kNulInName:
      Messages::write(out,
                      m.tr("a NUL byte at column %1$d cuts %2$s short; the listing shows only"
                           " what stands before it. Remove the byte"),
                      {f.column, text(w.name_of(f.level))});
      return;
    case FindingKind::kEmptyName:
      Messages::write(out,
                      m.tr("%s is empty; a blank line may stand before a count, but before a"
                           " name it moves every later line one place"),
                      {text(w.name_of(f.level))});
      return;
    case FindingKind::kLeadingBlanks:
      Messages::write(out,
                      m.tr("%s starts with blanks (spaces or full-width spaces); the listing shows"
                           " them, out of line with the other names. Remove them"),
                      {text(w.name_of(f.level))});
      return;
    case FindingKind::kTrailingBlanks:
      Messages::write(out,
                      m.tr("%s ends with blanks (spaces or full-width spaces), which are part of"
                           " the name. Remove them"),
                      {text(w.name_of(f.level))});
      return;
    case FindingKind::kSchoolMissing:
      out.write_utf8(
          m.tr("the file ends before the school name; the listing would show an empty school"));
      return;
    case FindingKind::kSchoolUnreadable:
      out.write_utf8(
          m.tr("the file could not be read here; the listing would show an empty school"));
      return;
    case FindingKind::kNamesOwed:
      Messages::write(
          out,
          f.level == Level::kCollege
              ? m.tr_plural("%1$d college called for here, but the file ends after %2$d; ",
                            "%1$d colleges called for here, but the file ends after %2$d; ",
                            count_form(f.count))
              : m.tr_plural("%1$d department called for here, but the file ends after %2$d; ",
                            "%1$d departments called for here, but the file ends after %2$d; ",
                            count_form(f.count)),
          {f.count, f.listed});
      write_empty_names(out, m, f);
      out.write_utf8(m.tr(". Add them or lower the count"));
      return;
    case FindingKind::kNamesUnreadable:
      Messages::write(out,
                      f.level == Level::kCollege
                          ? m.tr_plural("the file could not be read here, after %1$d of the %2$d"
                                        " college called for at line %3$d; ",
                                        "the file could not be read here, after %1$d of the %2$d"
                                        " colleges called for at line %3$d; ",
                                        count_form(f.count))
                          : m.tr_plural("the file could not be read here, after %1$d of the %2$d"
                                        " department called for at line %3$d; ",
                                        "the file could not be read here, after %1$d of the %2$d"
                                        " departments called for at line %3$d; ",
                                        count_form(f.count)),
                      {f.listed, f.count, f.count_line});
      write_empty_names(out, m, f);
      return;
    case FindingKind::kCountMissing:
      Messages::write(out, m.tr("the number of %s is due, but the line holds "),
                      {text(w.plural(f.level))});
      write_quoted(out, f.excerpt);
      if (f.full_width) out.write_utf8(m.tr(" (full-width)"));
      Messages::write(out, m.tr("; %s. Write it in digits 0-9"),
                      {text(w.failed_count_effect(f.level, f.count))});
      return;
    case FindingKind::kCountOutOfRange:
      Messages::write(out,
                      m.tr("the number of %1$s is out of range (-2147483648 to 2147483647); %2$s"),
                      {text(w.plural(f.level)), text(w.failed_count_effect(f.level, f.count))});
      return;
    case FindingKind::kCountUnreadable:
      Messages::write(out, m.tr("the file could not be read here; %s"),
                      {text(w.failed_count_effect(f.level, f.count))});
      return;
    case FindingKind::kCountAtEnd:
      Messages::write(out, m.tr("the file ends where the number of %1$s is due; %2$s"),
                      {text(w.plural(f.level)), text(w.failed_count_effect(f.level, f.count))});
      return;
    case FindingKind::kTooMuchAfterCount:
      Messages::write(out,
                      m.tr("%1$d bytes stand after the number of %2$s, over the limit of 49; the"
                           " listing would list every later name empty. Shorten them or remove"
                           " them"),
                      {f.length, text(w.plural(f.level))});
      return;
    case FindingKind::kTextAfterCount:
      Messages::write(out, m.tr("the text after the number of %s is ignored: "),
                      {text(w.plural(f.level))});
      write_quoted(out, f.excerpt);
      return;
    case FindingKind::kNegativeCount:
      Messages::write(out, m.tr("a negative number of %1$s (%2$d) lists none"),
                      {text(w.plural(f.level)), f.count});
      return;
    case FindingKind::kCountBeyondFile:
      Messages::write(out,
                      m.tr("the number %1$d calls for more %2$s lines than the whole file holds"
                           " (%3$d); the listing would write them all"),
                      {f.count, text(w.singular(f.level)), f.lines});
      return;
    case FindingKind::kLinesIgnored:
      Messages::write(out,
                      m.tr_plural("%d line from here on is ignored: the numbers call for no"
                                  " more. Remove it or raise a number",
                                  "%d lines from here on are ignored: the numbers call for no"
                                  " more. Remove them or raise a number",
                                  static_cast<std::uint64_t>(f.lines)),
                      {f.lines});
      return;
    case FindingKind::kDataAfterEofByte:
      out.write_utf8(
          m.tr("a byte 0x1A ends the data here, and what follows it is never read. Remove the"
               " byte"));
      return;
    case FindingKind::kUnreadAfterWalk:
      out.write_utf8(m.tr("the file could not be read here; what follows was not checked"));
      return;
    case FindingKind::kQuestionMark:
      Messages::write(out,
                      m.tr("%1$s holds \"?\" at column %2$d, where an editor may have put it for a"
                           " character it could not save. Write the character there"),
                      {text(w.name_of(f.level)), f.column});
      return;
    case FindingKind::kCountOff:
      // Two numbers, each with its own noun: a sentence in two pieces, each
      // in the form its number asks for.
      if (f.level == Level::kCollege) {
        Messages::write(out,
                        m.tr_plural("line %1$d says %2$d college", "line %1$d says %2$d colleges",
                                    count_form(f.count)),
                        {f.count_line, f.count});
        Messages::write(out,
                        m.tr_plural(", but %1$d college follows; write %1$d",
                                    ", but %1$d colleges follow; write %1$d", count_form(f.lines)),
                        {f.lines});
      } else {
        Messages::write(out,
                        m.tr_plural("line %1$d says %2$d department",
                                    "line %1$d says %2$d departments", count_form(f.count)),
                        {f.count_line, f.count});
        Messages::write(
            out,
            m.tr_plural(", but %1$d department name follows; write %1$d",
                        ", but %1$d department names follow; write %1$d", count_form(f.lines)),
            {f.lines});
      }
      return;
    case FindingKind::kNamesAfterEnd:
      // TRANSLATORS: %1$d names follow the last department, from line %2$d
      // on; %3$d is what the count would say if they were departments.
      Messages::write(out,
                      m.tr_plural("%1$d name follows the last department, from line %2$d on,"
                                  " and is not listed; if it is a department, write %3$d here",
                                  "%1$d names follow the last department, from line %2$d on,"
                                  " and are not listed; if they are departments, write %3$d here",
                                  static_cast<std::uint64_t>(f.lines)),
                      {f.lines, f.from_line, f.follow});
      return;
    case FindingKind::kBlankBeforeDepartment:
      out.write_utf8(
          m.tr("a blank line before a department name moves every later line one place; remove"
               " it"));
      return;
    case FindingKind::kByteOrderMark:
    case FindingKind::kUtf8Text:
    case FindingKind::kUtf8TextAgain:
    case FindingKind::kNotBig5:
    case FindingKind::kUnmappedPair:
    case FindingKind::kLackingCharacter:
    case FindingKind::kMalformedInput:
    case FindingKind::kStrayUtf8Mark:
      return;  // written by write_encoding_text
  }
}

}  // namespace

const char* open_failure_reason(const Messages& m, OpenFailure why, const char* system_text) {
  switch (why) {
    case OpenFailure::kNone:
      return "opened";
    case OpenFailure::kMissing:
      return m.tr("no such file");
    case OpenFailure::kNotRegularFile:
      return m.tr("a directory or not a regular file");
    case OpenFailure::kReadOnly:
      return m.tr("the file is read-only; it must be writable, though it is never changed");
    case OpenFailure::kPermissionDenied:
      return m.tr("permission denied: it must be readable and writable by this user");
    case OpenFailure::kReadOnlyFilesystem:
      return m.tr("the file is on a read-only file system");
    case OpenFailure::kHeldWithoutSharing:
      return m.tr("another program has it open and does not share it");
    case OpenFailure::kIsStandardOutput:
      return m.tr("standard output is this very file");
    case OpenFailure::kInputClosed:
      return m.tr("standard input is closed");
    case OpenFailure::kOther:
      break;
  }
  return system_text[0] == '\0' ? m.tr("it cannot be opened") : system_text;
}

namespace {

const char* encoding_name(const Messages& m, FoundEncoding found) {
  switch (found) {
    case FoundEncoding::kBig5:
      return "Big5";
    case FoundEncoding::kUtf8:
      return "UTF-8";
    case FoundEncoding::kUtf8WithMark:
      return m.tr("UTF-8 with a byte order mark");
    case FoundEncoding::kUtf16Le:
      return "UTF-16 LE";
    case FoundEncoding::kUtf16Be:
      break;
  }
  return "UTF-16 BE";
}

}  // namespace

void write_finding(TextOutput& out, const Messages& messages, string_view file_name,
                   const Finding& finding) {
  out.write_native(file_name);
  out.write(":");
  out.write_number(finding.line);
  out.write(severity_of(finding.kind) == Severity::kError ? ": error: " : ": warning: ");
  write_text(out, messages, finding);
  out.end_line();
  out.flush();
}

void write_summary(TextOutput& out, const Messages& m, string_view file_name,
                   const ReportTotals& totals) {
  const CheckSummary& found = totals.found;
  out.write_native(file_name);
  out.write(": ");
  const auto n = [](std::int64_t count) { return static_cast<std::uint64_t>(count); };
  if (found.errors == 0 && found.warnings == 0) {
    out.write_utf8(m.tr("no problems found: 1 school, "));
    Messages::write(out, m.tr_plural("%d college", "%d colleges", n(totals.colleges)),
                    {totals.colleges});
    out.write_utf8(m.tr(", "));
    Messages::write(out, m.tr_plural("%d department", "%d departments", n(totals.departments)),
                    {totals.departments});
  } else {
    Messages::write(out, m.tr_plural("%d error", "%d errors", n(found.errors)), {found.errors});
    out.write_utf8(m.tr(", "));
    Messages::write(out, m.tr_plural("%d warning", "%d warnings", n(found.warnings)),
                    {found.warnings});
    if (found.errors > 0) out.write_utf8(m.tr("; the listing would not show what the file means"));
    if (totals.not_shown > 0) {
      Messages::write(out, m.tr("; %d more not shown"), {totals.not_shown});
    }
  }
  if (totals.converted) {
    Messages::write(out, m.tr("; read as %s"), {text(encoding_name(m, totals.read_as))});
  }
  out.end_line();
  out.flush();
}

void write_check_report(TextOutput& out, const Messages& messages, string_view file_name,
                        const CheckResult& result) {
  for (const Finding& finding : result.findings) write_finding(out, messages, file_name, finding);
  write_summary(out, messages, file_name,
                {result.findings.summary(), result.findings.not_shown(), result.colleges_listed,
                 result.departments_listed, result.read_as, result.converted});
}

void write_cannot_open(TextOutput& out, const Messages& messages, string_view file_name,
                       OpenFailure why, const char* system_text) {
  Messages::write(
      out, messages.tr("%1$s: error: cannot open it: %2$s"),
      {MessageArg::native(file_name), text(open_failure_reason(messages, why, system_text))});
  out.end_line();
  out.flush();
}

}  // namespace orglist
