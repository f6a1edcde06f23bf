/*
 * Writes to a text output what there is to tell of a sheet: one line for a problem, and warnings
 * for rows listed away from where they stood. For a problem, write_place() first puts the file and
 * the closest place that the fault and the format allow, then write_sheet_problem() adds the text
 * for the fault and ends the line. The moved rows come from the sheet source, which lists some of
 * them and counts them all.
 */
#include "sheet/sheet_messages.h"

#include <cstdint>

#include "organisation/organisation_reader.h"

namespace orglist {
namespace {

// A column as a spreadsheet names it.
const char* letter_of(SheetColumn column) {
  switch (column) {
    case SheetColumn::kSchool:
      return "A";
    case SheetColumn::kCollege:
      return "B";
    case SheetColumn::kDepartment:
      return "C";
    // The column after a row's three, where a cell too many stands, so it comes out as D.
    case SheetColumn::kBeyond:
      break;
  }
  return "D";
}

// Ends in a colon and a space and not in a line end, as the message goes on in the same line.
void write_place(TextOutput& out, const Messages& m, const char* name, bool json,
                 const SheetProblem& p) {
  const MessageArg file = MessageArg::native(name);
  switch (p.fault) {
    case SheetFault::kEmpty:
    // These faults concern the file as a whole, so a row that p may carry is left out.
    case SheetFault::kUnreadable:
      Messages::write(out, "%s: ", {file});
      return;
    case SheetFault::kTooFewCells:
    case SheetFault::kTooManyNames:
    case SheetFault::kLackingCharacter:
      // In a CSV, too few cells or too many names are a matter of the row, not of one cell. A
      // lacking character joins them only where its column is not known; otherwise it goes on to
      // the form with a column letter.
      if (!json && (p.fault != SheetFault::kLackingCharacter || !p.column_known)) {
        // TRANSLATORS: the place of a mistake in a CSV file: its name and row.
        Messages::write(out, m.tr("%1$s: row %2$d: "), {file, p.row});
        return;
      }
      break;
    case SheetFault::kNotJson:
      // TRANSLATORS: the place of a mistake in a JSON file: its name, line
      // and column (in bytes).
      Messages::write(out, m.tr("%1$s: line %2$d, column %3$d: "), {file, p.row, p.line_column});
      return;
    default:
      break;
  }
  if (json) {
    // TRANSLATORS: the place of a mistake in a JSON file: its name and line.
    Messages::write(out, m.tr("%1$s: line %2$d: "), {file, p.row});
    return;
  }
  // TRANSLATORS: the place of a mistake in a CSV file: its name, row and
  // column as a spreadsheet names them (A, B, C).
  Messages::write(out, m.tr("%1$s: row %2$d, column %3$s: "),
                  {file, p.row, MessageArg::text(letter_of(p.column))});
}

}  // namespace

// Call it only where p.ok() is false, since kNone would leave a bare "error: ". The switch names
// each fault and has no default, so a compiler that warns of unhandled enumerators points here
// when a fault is added; write_place() has a default and would give the new one a column.
void write_sheet_problem(TextOutput& out, const Messages& m, const char* name, bool json,
                         const SheetProblem& p) {
  write_place(out, m, name, json, p);
  out.write_utf8(m.tr("error: "));
  switch (p.fault) {
    case SheetFault::kNone:
      break;
    case SheetFault::kEmpty:
      out.write_utf8(m.tr("it holds no school: no row names one"));
      break;
    case SheetFault::kUnreadable:
      out.write_utf8(m.tr("the file could not be read to its end"));
      break;
    case SheetFault::kTooFewCells:
      out.write_utf8(
          m.tr("fewer than three cells; each row holds the school, the college and"
               " the department, which may be empty"));
      break;
    case SheetFault::kTooManyCells:
      out.write_utf8(
          m.tr("a fourth cell that is not empty; each row holds three: the school,"
               " the college and the department"));
      break;
    case SheetFault::kUnclosedQuote:
      out.write_utf8(m.tr("the cell opens with a quote (\") that never closes"));
      break;
    case SheetFault::kLineBreak:
      out.write_utf8(
          m.tr("the name holds a line break, which a line of the organisation file cannot hold"));
      break;
    case SheetFault::kUnholdable:
      out.write_utf8(
          m.tr("the name holds a NUL or a 0x1A byte, which would cut the organisation"
               " file short there"));
      break;
    case SheetFault::kNameTooLong:
      // p.size is the length of the whole name, though its cell keeps only the first bytes. A
      // Chinese character takes two bytes in Big5, so a limit of 49 bytes makes 49 / 2 = 24
      // characters, the odd byte dropped.
      Messages::write(out,
                      m.tr("a name of %1$d bytes in Big5 is over the limit of %2$d bytes (%3$d"
                           " Chinese characters). Shorten it"),
                      {p.size, static_cast<std::int64_t>(kMaxNameBytes),
                       static_cast<std::int64_t>(kMaxNameBytes / 2)});
      break;
    case SheetFault::kNoSchool:
      out.write_utf8(m.tr("the school is empty"));
      break;
    case SheetFault::kNoCollege:
      out.write_utf8(m.tr("a department without its college: the college is empty"));
      break;
    case SheetFault::kTwoSchools:
      out.write_utf8(
          m.tr("a second school; an organisation file holds one, as the first row names it"));
      break;
    case SheetFault::kTooManyColleges:
      Messages::write(out, m.tr("more than %d colleges, more than the program takes from a sheet"),
                      {static_cast<std::int64_t>(SheetSource::kMaxColleges)});
      break;
    case SheetFault::kTooManyNames:
      out.write_utf8(m.tr("more departments in one college than a count can hold"));
      break;
    // p.expected is what the JSON reader gave to its fail(), and is passed on without tr().
    case SheetFault::kNotJson:
      // TRANSLATORS: %s is what the JSON must hold there, such as "{" or
      // "school".
      Messages::write(out, m.tr("not the JSON that --format=json writes: %s is due here"),
                      {MessageArg::text(p.expected)});
      break;
    case SheetFault::kLackingCharacter:
      out.write_utf8(
          m.tr("a character that Big5 lacks, which the organisation file cannot hold;"
               " it reads as ?"));
      break;
  }
  out.end_line();
}

// The moves are noted while SheetSource::prepare() counts the rows, so that must have run before.
// Without moves nothing is written.
void write_sheet_moves(TextOutput& out, const Messages& m, const char* name,
                       const SheetSource& sheet) {
  const MessageArg file = MessageArg::native(name);
  for (std::size_t i = 0; i < sheet.kept_moves(); ++i) {
    const SheetSource::Move& move = sheet.moves()[i];
    Messages::write(out,
                    m.tr("%1$s: row %2$d: warning: its college's rows start in row %3$d; it is"
                         " listed with them"),
                    {file, move.row, move.first_row});
    out.end_line();
  }
  // With 25 moves of which 20 were kept, the loop above writes 20 lines and this one sums up the
  // other 5. tr_plural() takes the number to choose the form, and the argument list takes it again
  // to print it.
  const std::size_t rest = sheet.moves_count() - sheet.kept_moves();
  if (rest == 0) return;
  Messages::write(
      out,
      m.tr_plural("%1$s: warning: %2$d more row is listed with its college's first",
                  "%1$s: warning: %2$d more rows are listed with their colleges' first", rest),
      {file, static_cast<std::int64_t>(rest)});
  out.end_line();
}

}  // namespace orglist
