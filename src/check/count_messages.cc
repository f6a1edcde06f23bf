/*
 * Writes the sentence for each finding about a count, a blank line or lines left over, through
 * translated messages. write_count_text() picks the sentence by kind and hands the longer ones to
 * the helpers above it. Several sentences are written in pieces straight to the output, so the
 * pieces must follow each other without anything between them. The fields of a Finding change
 * meaning with its kind: `lines` may be names that follow, lines that would be written or the size
 * of the file.
 */
#include "check/count_messages.h"

#include <string>

#include "check/message_words.h"
#include "organisation/count_syntax.h"

namespace orglist {
namespace {

// The number that full-width digits (Big5 A2AF to A2B8), after any blanks,
// stand for, in the digits 0-9: what a Chinese input method typed for a
// count. Empty where the excerpt does not start so.
std::string half_width_digits(const Excerpt& excerpt) {
  std::string digits;
  CountScanner scanner;
  // `length` is set by the call in the body, before the step adds it to `at`, so one- and two-byte
  // characters are both stepped over whole.
  for (std::size_t at = 0, length = 0; at < excerpt.size; at += length) {
    const CountChar c = big5_text_count_char(excerpt.bytes + at, excerpt.size - at, length);
    const bool digit = c.part == CountChar::Part::kDigit;
    // A sign or a plain digit ends the run, so a negative full-width number gives an empty string
    // and the message falls back on its general advice.
    if (c.part == CountChar::Part::kSign || (digit && !c.wide) || !scanner.take(c)) break;
    // The bytes A2B0 A2B1 give "12", as A2AF is the full-width 0. Digits are collected as text and
    // not as a value, so a number of any size cannot overflow here.
    if (digit) digits += static_cast<char>('0' + c.digit);
  }
  return digits;
}

// The empty names that the listing writes from the first one a short file
// leaves empty: the other names of its level only, or more after them.
void write_empty_names(TextOutput& out, const Messages& m, const Finding& f) {
  // With 5 names called for and 2 listed, `others` is 3. If 3 lines would be written, they are
  // just these names; if 7, the longer sentence tells the other 3 and 4 more.
  const std::int64_t others = f.count - f.listed;
  if (f.lines == others) {
    Messages::write(out, m.tr("the listing would list the other %d with empty names"), {others});
    return;
  }
  // The plural form follows the total, the number that stands before the noun "line". The
  // arguments are numbered, so a translation may put them in another order.
  Messages::write(out,
                  m.tr_plural("the listing would write %1$d line with empty names: the other %2$d"
                              " and %3$d more that the numbers read call for",
                              "the listing would write %1$d lines with empty names: the other %2$d"
                              " and %3$d more that the numbers read call for",
                              count_form(f.lines)),
                  {f.lines, others, f.lines - others});
}

// "line L says N colleges, but M follow; write M": two numbers, each with
// its own noun, so a sentence in two pieces, each in the form its number
// asks for. Fewer names than the count says get words of their own.
void write_count_off(TextOutput& out, const Messages& m, const Finding& f) {
  // With 3 said and 2 found the text reads "but only 2"; with 1 said and 2 found it reads "but 2",
  // as "only" would then be wrong.
  const bool fewer = f.lines < f.count;
  if (f.level == Level::kCollege) {
    Messages::write(out,
                    m.tr_plural("line %1$d says %2$d college", "line %1$d says %2$d colleges",
                                count_form(f.count)),
                    {f.count_line, f.count});
    // Starts with the comma that joins it to the first piece. The number is printed twice from a
    // single argument, as both places name %1$d.
    Messages::write(
        out,
        fewer ? m.tr_plural(", but only %1$d college follows; write %1$d",
                            ", but only %1$d colleges follow; write %1$d", count_form(f.lines))
              : m.tr_plural(", but %1$d college follows; write %1$d",
                            ", but %1$d colleges follow; write %1$d", count_form(f.lines)),
        {f.lines});
    return;
  }
  // Every level other than a college comes here, so a count off at the school level would be told
  // as one of departments.
  Messages::write(out,
                  m.tr_plural("line %1$d says %2$d department", "line %1$d says %2$d departments",
                              count_form(f.count)),
                  {f.count_line, f.count});
  Messages::write(
      out,
      fewer
          ? m.tr_plural(", but only %1$d department name follows; write %1$d",
                        ", but only %1$d department names follow; write %1$d", count_form(f.lines))
          : m.tr_plural(", but %1$d department name follows; write %1$d",
                        ", but %1$d department names follow; write %1$d", count_form(f.lines)),
      {f.lines});
}

void write_blank_line(TextOutput& out, const Messages& m, Level level) {
  // Each level has a whole sentence of its own, so a translation can bend the noun as its grammar
  // needs. A new level needs a case here, or nothing is written for it.
  switch (level) {
    case Level::kSchool:
      out.write_utf8(
          m.tr("this line is blank, but the file starts with the school name; remove this blank"
               " line"));
      return;
    case Level::kCollege:
      out.write_utf8(
          m.tr("this line is blank where a college name is due, and every later line would move"
               " one place; remove this blank line"));
      return;
    case Level::kDepartment:
      out.write_utf8(
          m.tr("this line is blank where a department name is due, and every later line would"
               " move one place; remove this blank line"));
      return;
  }
}

}  // namespace

bool write_count_text(TextOutput& out, const Messages& m, const Finding& f) {
  // Gives the words for a level, singular and plural, and what follows from a count that failed,
  // to the messages that take them as arguments.
  const LevelWords w{m};
  switch (f.kind) {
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
      // Goes on after the semicolon that ends the piece above, and leaves the sentence open for
      // the advice below.
      write_empty_names(out, m, f);
      out.write_utf8(m.tr(". Add them or lower the count"));
      return true;
    case FindingKind::kNamesUnreadable:
      // The plural form follows the number called for, which is the second argument here and not
      // the first. No advice to add names is given: reading failed, so the missing names may be in
      // the file.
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
      return true;
    case FindingKind::kCountMissing:
      Messages::write(out, m.tr("the number of %s is due, but the line holds "),
                      {text_arg(w.plural(f.level))});
      write_quoted(out, m, f.excerpt);
      // Full-width digits can look much like plain ones in the quoted text, so the remark says
      // what is unusual about them.
      if (f.full_width) out.write_utf8(m.tr(" (full-width)"));
      // Must come before the advice to write digits, which would have the reader put a number over
      // a name.
      if (f.reads_as_name) {
        // No number is to be written over a name: the mistake is here or
        // above, and the diagnosis found no change that explains it.
        out.write_utf8(
            m.tr(", a name. The file goes wrong here or above it in a way that no count written"
                 " anew and no blank line removed explains: a count may be missing, or several"
                 " mistakes stand together. Mend it by hand"));
        return true;
      }
      // Where the digits can be recovered, the message shows the very number to type instead of
      // only asking for digits. The string belongs to this if statement and so lives until the
      // message is written.
      if (const std::string digits = half_width_digits(f.excerpt); !digits.empty()) {
        // TRANSLATORS: %2$s is the number meant, in the digits 0-9.
        Messages::write(
            out, m.tr("; %1$s. Write it in half-width digits: %2$s"),
            {text_arg(w.failed_count_effect(f.level, f.count)), text_arg(digits.c_str())});
        return true;
      }
      // Reached when the excerpt starts with no full-width digits, so no number can be suggested.
      Messages::write(out, m.tr("; %s. Write it in digits 0-9"),
                      {text_arg(w.failed_count_effect(f.level, f.count))});
      return true;
    case FindingKind::kCountOutOfRange:
      Messages::write(
          out, m.tr("the number of %1$s is out of range (-2147483648 to 2147483647); %2$s"),
          {text_arg(w.plural(f.level)), text_arg(w.failed_count_effect(f.level, f.count))});
      return true;
    // Kept apart from the end of the file below: here reading failed, so the text does not say
    // that the file ends.
    case FindingKind::kCountUnreadable:
      Messages::write(out, m.tr("the file could not be read here; %s"),
                      {text_arg(w.failed_count_effect(f.level, f.count))});
      return true;
    case FindingKind::kCountAtEnd:
      Messages::write(
          out, m.tr("the file ends where the number of %1$s is due; %2$s"),
          {text_arg(w.plural(f.level)), text_arg(w.failed_count_effect(f.level, f.count))});
      return true;
    case FindingKind::kTooMuchAfterCount:
      // The limit of 49 is part of the message text, so changing it means changing the
      // translations too.
      Messages::write(out,
                      m.tr("%1$d bytes stand after the number of %2$s, over the limit of 49; the"
                           " listing would list every later name empty. Shorten them or remove"
                           " them"),
                      {f.length, text_arg(w.plural(f.level))});
      return true;
    case FindingKind::kTextAfterCount:
      Messages::write(out, m.tr("the text after the number of %s is ignored: "),
                      {text_arg(w.plural(f.level))});
      write_quoted(out, m, f.excerpt);
      return true;
    case FindingKind::kNegativeCount:
      // The level comes first and the number second, unlike in most sentences here, so the
      // arguments must keep this order.
      Messages::write(out, m.tr("a negative number of %1$s (%2$d) lists none"),
                      {text_arg(w.plural(f.level)), f.count});
      return true;
    case FindingKind::kCountBeyondFile:
      // Here `lines` is the number of lines in the whole file, which makes clear that the count
      // cannot be met.
      Messages::write(out,
                      m.tr("the number %1$d calls for more %2$s lines than the whole file holds"
                           " (%3$d); the listing would write them all"),
                      {f.count, text_arg(w.singular(f.level)), f.lines});
      return true;
    case FindingKind::kLinesIgnored:
      // The plural form also settles "it" or "them" in the advice, so both sentences are written
      // out in full.
      Messages::write(out,
                      m.tr_plural("%d line from here on is ignored: the numbers call for no"
                                  " more. Remove it or raise a number",
                                  "%d lines from here on are ignored: the numbers call for no"
                                  " more. Remove them or raise a number",
                                  count_form(f.lines)),
                      {f.lines});
      return true;
    case FindingKind::kCountOff:
      write_count_off(out, m, f);
      return true;
    case FindingKind::kNamesAfterEnd:
      // TRANSLATORS: %1$d names follow the last department, from line %2$d
      // on; %3$d is what the count would say if they were departments.
      Messages::write(out,
                      m.tr_plural("%1$d name follows the last department, from line %2$d on,"
                                  " and is not listed; if it is a department, write %3$d here",
                                  "%1$d names follow the last department, from line %2$d on,"
                                  " and are not listed; if they are departments, write %3$d here",
                                  count_form(f.lines)),
                      {f.lines, f.from_line, f.follow});
      return true;
    case FindingKind::kBlankLine:
      write_blank_line(out, m, f.level);
      return true;
    default:
      // Nothing has been written for such a kind, so the caller can still write its text in
      // another way.
      return false;
  }
}

}  // namespace orglist
