/*
 * Turns the result of a check into report lines, written piece by piece into a TextOutput.
 * write_check_report() goes through the findings kept, then sums them up; it takes them as they
 * stand, so they must have been sorted before. write_finding() puts the file name before
 * write_finding_at_line(), which adds the line number, the severity and the text that write_text()
 * picks for the kind. The functions that write a whole line end it and flush it themselves, while
 * write_text(), write_read_as() and write_counts() write only a part of one and leave the line
 * open.
 */
#include "check/check_messages.h"

#include <string>
#include <string_view>

#include "check/count_messages.h"
#include "check/encoding_messages.h"
#include "check/message_words.h"
#include "output/open_failure_text.h"
#include "output/shown_text.h"

namespace orglist {
namespace {

using std::string_view;

// Three places are asked in turn: write_encoding_text() first, which returns true when it has
// written the text, then the cases below, then write_count_text() for whatever is left. A new kind
// without a case here therefore ends up in write_count_text().
void write_text(TextOutput& out, const Messages& m, const Finding& f) {
  if (write_encoding_text(out, m, f)) return;
  const LevelWords w{m};
  switch (f.kind) {
    case FindingKind::kNameTooLong:
      // Finding::characters is -1 unless the whole line was seen, so zero or more means that the
      // number may be quoted. A name of 50 ASCII bytes is told with "(50 characters)"; one of 400
      // bytes, seen in part, with its bytes alone.
      if (f.characters >= 0) {
        Messages::write(out,
                        m.tr("%1$s of %2$d bytes (%3$d characters) is over the limit of 49 bytes"
                             " (24 Chinese characters); the listing would cut it to 49 bytes and"
                             " list every later name empty. Shorten it"),
                        {w.name_arg(f.level), f.length, f.characters});
      } else {
        Messages::write(out,
                        m.tr("%1$s of %2$d bytes is over the limit of 49 bytes (24 Chinese"
                             " characters); the listing would cut it to 49 bytes and list every"
                             " later name empty. Shorten it"),
                        {w.name_arg(f.level), f.length});
      }
      return;
    case FindingKind::kNulInName:
      // The numbers in %1$d and %2$s refer to the order of the arguments in braces, here the
      // column first and the name second. Both must be changed together, in the translations as
      // well.
      Messages::write(out,
                      m.tr("a NUL byte at column %1$d cuts %2$s short; the listing shows only"
                           " what stands before it. Remove the byte"),
                      {f.column, w.name_arg(f.level)});
      return;
    case FindingKind::kEmptyName:
      Messages::write(out,
                      m.tr("%s is empty; a blank line may stand before a count, but before a"
                           " name it moves every later line one place"),
                      {w.name_arg(f.level)});
      return;
    case FindingKind::kLeadingBlanks:
      Messages::write(out,
                      m.tr("%s starts with blanks (spaces or full-width spaces); the listing shows"
                           " them, out of line with the other names. Remove them"),
                      {w.name_arg(f.level)});
      return;
    case FindingKind::kTrailingBlanks:
      Messages::write(out,
                      m.tr("%s ends with blanks (spaces or full-width spaces), which are part of"
                           " the name. Remove them"),
                      {w.name_arg(f.level)});
      return;
    case FindingKind::kSchoolMissing:
      out.write_utf8(
          m.tr("the file ends before the school name; the listing would show an empty school."
               " Write the school's name on the first line"));
      return;
    case FindingKind::kSchoolUnreadable:
      out.write_utf8(
          m.tr("the file could not be read here; the listing would show an empty school. Check"
               " the disk or the network drive, then try again"));
      return;
    case FindingKind::kDataAfterEofByte:
      out.write_utf8(
          m.tr("a byte 0x1A ends the data here, and what follows it is never read. Remove the"
               " byte"));
      return;
    case FindingKind::kUnreadAfterWalk:
      out.write_utf8(
          m.tr("the file could not be read here; what follows was not checked. Check the disk"
               " or the network drive, then try again"));
      return;
    case FindingKind::kQuestionMark:
      Messages::write(out,
                      m.tr("%1$s holds \"?\" at column %2$d, where an editor may have put it for a"
                           " character it could not save. Write the character there"),
                      {MessageArg::text(w.name_of(f.level)), f.column});
      return;
    default:
      write_count_text(out, m, f);
      return;
  }
}

}  // namespace

namespace {

// "; read as ENCODING", of a file read in another encoding than Big5.
void write_read_as(TextOutput& out, const Messages& m, FoundEncoding found) {
  // The kUtf16Be case below only breaks and so keeps this first value; `name` thus points at a
  // text whichever case is taken.
  const char* name = "UTF-16 BE";
  switch (found) {
    case FoundEncoding::kBig5:
      name = "Big5";
      break;
    case FoundEncoding::kUtf8:
      name = "UTF-8";
      break;
    case FoundEncoding::kUtf8WithMark:
      // Its own message: where the mark's words stand is the translation's.
      out.write_utf8(m.tr("; read as UTF-8 with a byte order mark (BOM)"));
      return;
    case FoundEncoding::kUtf16Le:
      name = "UTF-16 LE";
      break;
    case FoundEncoding::kUtf16Be:
      break;
  }
  Messages::write(out, m.tr("; read as %s"), {MessageArg::text(name)});
}

}  // namespace

void write_finding(TextOutput& out, const Messages& messages, string_view file_name,
                   const Finding& finding) {
  // No space follows the colon, as the line number comes next: "FILE:LINE: ". The summary writes
  // "FILE: " instead, which is how a reader of the report can tell the two apart.
  out.write_native(file_name);
  out.write(":");
  write_finding_at_line(out, messages, finding);
}

void write_finding_at_line(TextOutput& out, const Messages& messages, const Finding& finding) {
  out.write_number(finding.line);
  out.write(": ");
  // TRANSLATORS: the kind of a finding, after "FILE:LINE: ", as compilers
  // write it in the language.
  out.write_utf8(severity_of(finding.kind) == Severity::kError ? messages.tr("error: ")
                                                               : messages.tr("warning: "));
  write_text(out, messages, finding);
  out.end_line();
  // Flushing after each finding hands the line on at once, complete with its end, rather than with
  // the ones after it.
  out.flush();
}

void write_counts(TextOutput& out, const Messages& m, const CheckSummary& found) {
  // tr_plural() picks the noun's form by an unsigned number, hence the cast; the number printed is
  // the 64-bit count itself, so counts past 2^31 keep their value.
  const auto n = [](std::int64_t count) { return static_cast<std::uint64_t>(count); };
  Messages::write(out, m.tr_plural("%d error", "%d errors", n(found.errors)), {found.errors});
  out.write_utf8(m.tr(", "));
  Messages::write(out, m.tr_plural("%d warning", "%d warnings", n(found.warnings)),
                  {found.warnings});
}

void write_summary(TextOutput& out, const Messages& m, string_view file_name,
                   const ReportTotals& totals) {
  const CheckSummary& found = totals.found;
  out.write_native(file_name);
  out.write(": ");
  const auto n = [](std::int64_t count) { return static_cast<std::uint64_t>(count); };
  // One warning is enough to leave this branch. "1 school" can be fixed text, because a file
  // without a school name has an error and does not get here.
  if (found.errors == 0 && found.warnings == 0) {
    out.write_utf8(m.tr("no problems found: 1 school, "));
    Messages::write(out, m.tr_plural("%d college", "%d colleges", n(totals.colleges)),
                    {totals.colleges});
    out.write_utf8(m.tr(", "));
    Messages::write(out, m.tr_plural("%d department", "%d departments", n(totals.departments)),
                    {totals.departments});
  } else {
    write_counts(out, m, found);
    // Said for errors only: with warnings alone, the listing still shows what the file holds.
    if (found.errors > 0) out.write_utf8(m.tr("; the listing would not show what the file means"));
    // With 60 warnings, 50 are shown and this says "10 more"; the counts before it are of all 60.
    if (totals.not_shown > 0) {
      Messages::write(out, m.tr("; %d more not shown: mend these and check again"),
                      {totals.not_shown});
    }
  }
  // Stands after both branches, so a file without problems also says how it was read. Big5 is the
  // expected encoding and goes unmentioned.
  if (totals.read_as != FoundEncoding::kBig5) write_read_as(out, m, totals.read_as);
  out.end_line();
  out.flush();
}

void write_check_report(TextOutput& out, const Messages& messages, string_view file_name,
                        const CheckResult& result) {
  // The range ends after the findings shown, 50 at most; any kept beyond them are not written but
  // are part of not_shown() below.
  for (const Finding& finding : result.findings) write_finding(out, messages, file_name, finding);
  // The braces fill ReportTotals by position, so the values must follow the order of its fields.
  // Colleges and departments are both plain 64-bit numbers: swapping them would compile.
  write_summary(out, messages, file_name,
                {result.findings.summary(), result.findings.not_shown(), result.colleges_listed,
                 result.departments_listed, result.read_as});
}

void write_cannot_open(TextOutput& out, const Messages& messages, string_view file_name,
                       OpenFailure why, const char* system_text, ShellStyle style) {
  // TRANSLATORS: "error:" as the kind of a finding is translated; the
  // reason follows.
  Messages::write(out, messages.tr("%s: error: cannot open it: "), {MessageArg::native(file_name)});
  write_open_failure(out, messages, why, system_text, file_name, style);
  out.end_line();
  out.flush();
}

}  // namespace orglist
