/*
 * Turns findings, the closing summary and a failure to open the file into English lines on a
 * TextOutput. For a finding, the file name, line and severity come first, then a text chosen by
 * its kind, built from whichever fields that kind uses; the same field can mean different things
 * from one kind to another. Each of the three public writers ends its line and flushes, so a
 * message is complete when the call returns.
 */
#include "check_messages.h"

#include <string_view>

#include "shown_text.h"

namespace orglist {
namespace {

using std::string_view;

// Only kCollege is told apart: the school level would come out as departments, so the count
// messages suit just the two lower levels.
string_view plural(Level level) { return level == Level::kCollege ? "colleges" : "departments"; }
string_view singular(Level level) { return level == Level::kCollege ? "college" : "department"; }

// Unlike the two functions above, this one has words for the school too, since a name finding can
// be about any level.
string_view name_of(Level level) {
  switch (level) {
    case Level::kSchool:
      return "the school name";
    case Level::kCollege:
      return "a college name";
    // Leaves the switch for the return below, which also gives the function a result for a value
    // outside the enumeration.
    case Level::kDepartment:
      break;
  }
  return "a department name";
}

// What the listing makes of a count it cannot read, which keeps `kept`.
string_view failed_count_effect(Level level, std::int64_t kept) {
  if (level == Level::kCollege) return "the listing would list no college";
  // `kept` is the last number of departments read. At zero or below there are no lines to repeat,
  // so the later colleges would show no departments at all.
  if (kept > 0) {
    return "the listing would repeat the last number of departments read, with empty names,"
           " for this college and every later one";
  }
  return "the listing would list this college and every later one with an empty name and no"
         " departments";
}

void write_hex(TextOutput& out, unsigned char byte) {
  char spelled[4];
  // The four characters are written by length, so the array needs no room for a terminating NUL.
  spell_byte(byte, spelled);
  out.write(string_view(spelled, sizeof spelled));
}

// The excerpt in double quotes, "..." after it when the line goes on. A TAB
// is spelled out as well, so that the quote shows where one stands.
void write_quoted(TextOutput& out, const Excerpt& excerpt) {
  out.write("\"");
  const string_view bytes(reinterpret_cast<const char*>(excerpt.bytes), excerpt.size);
  std::size_t from = 0;
  // Each turn writes the text before a TAB and then the TAB's spelling, and restarts just after
  // it. Two TABs in a row give an empty piece between them, and a text without any skips the loop
  // and is written whole below.
  for (std::size_t tab; (tab = bytes.find('\t', from)) != string_view::npos; from = tab + 1) {
    out.write_spelled_out(bytes.substr(from, tab - from));
    write_hex(out, '\t');
  }
  out.write_spelled_out(bytes.substr(from));
  out.write("\"");
  // The dots stand outside the closing quote, so they cannot be taken for part of the line's text.
  if (excerpt.cut) out.write("...");
}

// The empty names that the listing writes from the first one a short file
// leaves empty: the other names of its level only, or more after them.
void write_empty_names(TextOutput& out, const Finding& f) {
  // The names still owed at this level. With a count of 5 and 2 listed, it is 3. If `lines` is 3
  // as well, the message speaks of "the other 3"; if `lines` is 10, it speaks of 10 lines, the
  // other 3 and 7 more.
  const std::int64_t others = f.count - f.listed;
  if (f.lines == others) {
    out.write("the listing would list the other ");
    out.write_number(others);
    out.write(" with empty names");
    return;
  }
  out.write("the listing would write ");
  out.write_number(f.lines);
  out.write(" lines with empty names: the other ");
  out.write_number(others);
  out.write(" and ");
  out.write_number(f.lines - others);
  out.write(" more that the numbers read call for");
}

// Writes only the part after the severity, with no final stop or line end, which the caller relies
// on. Every case returns by itself, so none runs on into the next.
void write_text(TextOutput& out, const Finding& f) {
  switch (f.kind) {
    // `length` is the full length of the name in bytes, not in characters; a Big5 character
    // outside ASCII takes two of the 49.
    case FindingKind::kNameTooLong:
      out.write(name_of(f.level));
      out.write(" of ");
      out.write_number(f.length);
      out.write(
          " bytes is over the limit of 49; the listing would cut it to 49 bytes and list every"
          " later name empty. Shorten it");
      return;
    // `column` counts bytes from 1 and points at the NUL itself, so a name of 4 bytes before it
    // gives column 5.
    case FindingKind::kNulInName:
      out.write("a NUL byte at column ");
      out.write_number(f.column);
      out.write(" cuts ");
      out.write(name_of(f.level));
      out.write(" short; the listing shows only what stands before it. Remove the byte");
      return;
    case FindingKind::kEmptyName:
      out.write(name_of(f.level));
      out.write(
          " is empty; a blank line may stand before a count, but before a name it moves every"
          " later line one place");
      return;
    case FindingKind::kSchoolMissing:
      out.write("the file ends before the school name; the listing would show an empty school");
      return;
    case FindingKind::kSchoolUnreadable:
      out.write("the file could not be read here; the listing would show an empty school");
      return;
    // Here `count` is what the number calls for, `listed` the names present and `lines` the empty
    // names that would be written, which write_empty_names() splits up.
    case FindingKind::kNamesOwed:
      out.write_number(f.count);
      out.write(" ");
      out.write(plural(f.level));
      out.write(" called for here, but the file ends after ");
      out.write_number(f.listed);
      out.write("; ");
      write_empty_names(out, f);
      out.write(". Add them or lower the count");
      return;
    case FindingKind::kNamesUnreadable:
      out.write("the file could not be read here, after ");
      out.write_number(f.listed);
      out.write(" of the ");
      out.write_number(f.count);
      out.write(" ");
      out.write(plural(f.level));
      // The finding's own line is where reading failed, so the line of the number that called for
      // the names is told separately.
      out.write(" called for at line ");
      out.write_number(f.count_line);
      out.write("; ");
      write_empty_names(out, f);
      return;
    // In this case and the three after it, `count` is not a number from the line, as none could be
    // used: it holds the number kept from before, on which the effect depends.
    case FindingKind::kCountMissing:
      out.write("the number of ");
      out.write(plural(f.level));
      out.write(" is due, but the line holds ");
      write_quoted(out, f.excerpt);
      // Full-width digits in the quote can look like ordinary ones, and without this note the
      // complaint would seem to be about a proper number.
      if (f.full_width) out.write(" (full-width)");
      out.write("; ");
      out.write(failed_count_effect(f.level, f.count));
      out.write(". Write it in digits 0-9");
      return;
    case FindingKind::kCountOutOfRange:
      out.write("the number of ");
      out.write(plural(f.level));
      // The bounds are those of a signed 32-bit integer.
      out.write(" is out of range (-2147483648 to 2147483647); ");
      out.write(failed_count_effect(f.level, f.count));
      return;
    case FindingKind::kCountUnreadable:
      out.write("the file could not be read here; ");
      out.write(failed_count_effect(f.level, f.count));
      return;
    case FindingKind::kCountAtEnd:
      out.write("the file ends where the number of ");
      out.write(plural(f.level));
      out.write(" is due; ");
      out.write(failed_count_effect(f.level, f.count));
      return;
    // `length` covers only the bytes after the number, and the limit of 49 applies to them alone.
    case FindingKind::kTooMuchAfterCount:
      out.write_number(f.length);
      out.write(" bytes stand after the number of ");
      out.write(plural(f.level));
      out.write(
          ", over the limit of 49; the listing would list every later name empty. Shorten them"
          " or remove them");
      return;
    case FindingKind::kTextAfterCount:
      out.write("the text after the number of ");
      out.write(plural(f.level));
      out.write(" is ignored: ");
      write_quoted(out, f.excerpt);
      return;
    // `count` is the number itself again, sign included: -2 is written as "(-2) lists none".
    case FindingKind::kNegativeCount:
      out.write("a negative number of ");
      out.write(plural(f.level));
      out.write(" (");
      out.write_number(f.count);
      out.write(") lists none");
      return;
    // `lines` is the number of lines in the whole file here, not of empty names as in the cases
    // above.
    case FindingKind::kCountBeyondFile:
      out.write("the number ");
      out.write_number(f.count);
      out.write(" calls for more ");
      out.write(singular(f.level));
      out.write(" lines than the whole file holds (");
      out.write_number(f.lines);
      out.write("); the listing would write them all");
      return;
    case FindingKind::kByteOrderMark:
      out.write(
          "the file starts with a UTF-8 byte order mark: it is UTF-8, not Big5 (code page 950)."
          " Convert it with iconv -f UTF-8 -t BIG5");
      return;
    case FindingKind::kUtf8Text:
      out.write(
          "the line is UTF-8 text, not Big5 (code page 950), and the file likely all is. Convert"
          " it with iconv -f UTF-8 -t BIG5");
      return;
    // The shorter form for a repeat: it leaves out the guess about the whole file and the command
    // to convert it.
    case FindingKind::kUtf8TextAgain:
      out.write("the line is UTF-8 text, not Big5 (code page 950)");
      return;
    case FindingKind::kNotBig5:
      out.write("byte ");
      // Only the first of the stored bytes is used, as the fault lies in a single byte; an
      // unmapped pair, below, shows both.
      write_hex(out, f.bytes[0]);
      out.write(" at column ");
      out.write_number(f.column);
      out.write(" is not Big5 (code page 950) text");
      // Tells a character that lacks its second byte from a byte that is wrong in itself.
      if (f.lone_lead) out.write(": a first byte without its second");
      return;
    case FindingKind::kUnmappedPair:
      out.write("bytes ");
      write_hex(out, f.bytes[0]);
      write_hex(out, f.bytes[1]);
      out.write(" at column ");
      out.write_number(f.column);
      out.write(
          " are not a character of Big5 (code page 950); on a terminal the listing shows them"
          " as a replacement character");
      return;
    case FindingKind::kLinesIgnored:
      out.write_number(f.lines);
      // The noun, the verb and the later pronoun all follow the same test: 1 gives "1 line from
      // here on is ignored" and "Remove it", while 2 gives the plural forms.
      out.write(f.lines == 1 ? " line from here on is ignored" : " lines from here on are ignored");
      out.write(": the numbers call for no more. ");
      out.write(f.lines == 1 ? "Remove it" : "Remove them");
      out.write(" or raise a number");
      return;
    case FindingKind::kDataAfterEofByte:
      out.write(
          "a byte 0x1A ends the data here, and what follows it is never read. Remove the byte");
      return;
    case FindingKind::kUnreadAfterWalk:
      out.write("the file could not be read here; what follows was not checked");
      return;
  }
}

// Most reasons have fixed words, and `system_text` is looked at only for kOther. The result may be
// a view of that text, so it must be used while the caller's string is alive.
string_view reason_for(OpenFailure why, string_view system_text) {
  switch (why) {
    case OpenFailure::kNone:
      return "opened";
    case OpenFailure::kMissing:
      return "no such file";
    case OpenFailure::kNotRegularFile:
      return "a directory or not a regular file";
    case OpenFailure::kReadOnly:
      return "the file is read-only; it must be writable, though it is never changed";
    case OpenFailure::kPermissionDenied:
      return "permission denied: it must be readable and writable by this user";
    case OpenFailure::kReadOnlyFilesystem:
      return "the file is on a read-only file system";
    case OpenFailure::kHeldWithoutSharing:
      return "another program has it open and does not share it";
    case OpenFailure::kIsStandardOutput:
      return "standard output is this very file";
    case OpenFailure::kOther:
      break;
  }
  // An empty system text would leave the message ending in a bare colon, so general words take its
  // place.
  return system_text.empty() ? "it cannot be opened" : system_text;
}

}  // namespace

void write_finding(TextOutput& out, string_view file_name, const Finding& finding) {
  out.write_native(file_name);
  out.write(":");
  out.write_number(finding.line);
  // The severity is worked out from the kind by the same function that feeds the totals, so the
  // labels and the summary agree.
  out.write(severity_of(finding.kind) == Severity::kError ? ": error: " : ": warning: ");
  write_text(out, finding);
  out.end_line();
  out.flush();
}

// Writes one of two forms: what the file holds when nothing was found, or the totals of errors and
// warnings. It is meant to come after the findings, since it tells how many of them were not
// shown.
void write_summary(TextOutput& out, string_view file_name, const ReportTotals& totals) {
  const CheckSummary& found = totals.found;
  out.write_native(file_name);
  out.write(": ");
  // A single warning is enough to lose the "no problems" form, and with it the numbers of colleges
  // and departments.
  if (found.errors == 0 && found.warnings == 0) {
    out.write("no problems found: 1 school, ");
    out.write_number(totals.colleges);
    out.write(totals.colleges == 1 ? " college, " : " colleges, ");
    out.write_number(totals.departments);
    out.write(totals.departments == 1 ? " department" : " departments");
  } else {
    // Both totals are given even when one is zero, and zero takes the plural: "1 error, 0
    // warnings".
    out.write_number(found.errors);
    out.write(found.errors == 1 ? " error, " : " errors, ");
    out.write_number(found.warnings);
    out.write(found.warnings == 1 ? " warning" : " warnings");
    // Warnings alone do not bring this verdict.
    if (found.errors > 0) out.write("; the listing would not show what the file means");
    if (totals.not_shown > 0) {
      out.write("; ");
      out.write_number(totals.not_shown);
      out.write(" more not shown");
    }
  }
  out.end_line();
  out.flush();
}

// Has the shape of a finding but no line number, as no line was read. It is always an error,
// whatever the reason.
void write_cannot_open(TextOutput& out, string_view file_name, OpenFailure why,
                       string_view system_text) {
  out.write_native(file_name);
  out.write(": error: cannot open it: ");
  out.write(reason_for(why, system_text));
  out.end_line();
  out.flush();
}

}  // namespace orglist
