/*
 * Turns the reason an open failed into a sentence in the user's language. Each reason with advice
 * of its own writes it and returns; kOther leaves the switch and ends at the system's own words.
 * The file name and the shell style matter only for a read-only file, where the advice may be a
 * command to paste.
 */
#include "output/open_failure_text.h"

#include <string>

namespace orglist {

void write_open_failure(TextOutput& out, const Messages& m, OpenFailure why,
                        const char* system_text, std::string_view file_name, ShellStyle style) {
  switch (why) {
    case OpenFailure::kNone:
      // Nothing is written for kNone, not even a fallback text.
      return;
    case OpenFailure::kMissing:
      out.write_utf8(m.tr("no such file; check the name and the folder"));
      return;
    case OpenFailure::kLinkLoop:
      // The adjacent literals join into one string, and that whole string is the key in the
      // catalog. Changing a single character here makes tr() fall back to English until the
      // catalog has the new text.
      out.write_utf8(
          m.tr("symbolic links lead round to themselves here; name the file itself, or mend"
               " the links"));
      return;
    case OpenFailure::kNotRegularFile:
      out.write_utf8(
          m.tr("a folder, a device or a pipe, not a file; name the organisation file itself"));
      return;
    case OpenFailure::kReadOnly:
      if (style == ShellStyle::kWindowsCmd) {
        out.write_utf8(
            m.tr("the file is read-only; it must be writable, though it is never changed. Clear"
                 " \"Read-only\" in the file's Properties"));
      } else {
        // file_argument() quotes the name and guards a leading dash: "-x.txt" gives "chmod u+w --
        // -x.txt". The string needs a name of its own scope because MessageArg keeps only a view
        // of it, which must hold until write() returns.
        const std::string command = "chmod u+w " + file_argument(file_name, style);
        // TRANSLATORS: %s is a command that makes the file writable, such as
        // "chmod u+w zirk1.txt", to be run as it is.
        Messages::write(out,
                        m.tr("the file is read-only; it must be writable, though it is never"
                             " changed. Make it writable with: %s"),
                        {MessageArg::native(command)});
      }
      return;
    case OpenFailure::kPermissionDenied:
      out.write_utf8(
          m.tr("permission denied: this user must be able to read and write it; ask whoever"
               " manages the file for that"));
      return;
    case OpenFailure::kReadOnlyFilesystem:
      out.write_utf8(
          m.tr("the file is on a read-only disk; copy it to a folder that can be written to, and"
               " name the copy"));
      return;
    case OpenFailure::kHeldWithoutSharing:
      out.write_utf8(
          m.tr("another program is using the file; close it in that program and try again"));
      return;
    case OpenFailure::kIsStandardOutput:
      out.write_utf8(
          m.tr("standard output goes into this very file; send the output to another file"));
      return;
    case OpenFailure::kInputClosed:
      out.write_utf8(m.tr("standard input is closed; name the file instead of -"));
      return;
    case OpenFailure::kOther:
      break;
  }
  // Only here is system_text read, so it must point to a string when why is kOther; an empty one
  // is replaced by a sentence.
  out.write_utf8(system_text[0] == '\0' ? m.tr("the system gave no reason") : system_text);
}

}  // namespace orglist
