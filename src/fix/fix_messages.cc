/*
 * Puts into translated words what came of fixing a file: the changes made, the name of the copy
 * kept, side effects on owner and hard links, or why the file was left alone or could not be
 * opened, written or replaced. Each writer gets the output, the translations and the file's name,
 * and writes whole lines that begin with that name. The two writers for a failed replacement share
 * one list of reasons, except for a file stranded under its backup name, which
 * write_cannot_replace words for both.
 */
#include "fix/fix_messages.h"

#include <cstdint>
#include <string>

#include "check/check_messages.h"

namespace orglist {
namespace {

// Only starts a line: the caller writes the rest and ends it. The error messages below don't use
// this, as they carry the name as their own %1$s.
void write_file_name(TextOutput& out, std::string_view file_name) {
  out.write_native(file_name);
  out.write(": ");
}

// Gives a clause that fits after "cannot write it:" or "cannot fix it:", so it has no capital and
// no full stop. The result can be failed.system_text itself, so use it while `failed` is still
// there.
const char* replace_failure_reason(const Messages& m, const ReplaceResult& failed) {
  switch (failed.failure) {
    case ReplaceFailure::kNone:
      return "replaced";
    case ReplaceFailure::kNotRegularFile:
      return m.tr("it is not a regular file");
    case ReplaceFailure::kChanged:
      return m.tr(
          "another program changed it, or put another file in its place, while it was"
          " being fixed");
    case ReplaceFailure::kContentUnreadable:
      return m.tr("it could not be read again");
    case ReplaceFailure::kNoSpace:
      return m.tr("the disk is full");
    case ReplaceFailure::kTooLarge:
      return m.tr("the new file would be larger than this program may write");
    case ReplaceFailure::kPermissionDenied:
      return m.tr("no new file may be made in its folder");
    case ReplaceFailure::kReadOnlyFilesystem:
      return m.tr("it is on a read-only file system");
    case ReplaceFailure::kNoBackupName:
      return m.tr("every name for the copy of it as it was (.orig, .orig.1, ...) is taken");
    case ReplaceFailure::kStickyFolder:
      return m.tr(
          "its folder lets only the file's owner, or the folder's, replace it; ask one of them to"
          " fix it");
    case ReplaceFailure::kOwnerShutOut:
      return m.tr(
          "the new file would belong to this user, and the file's owner, who may write it only as"
          " its owner, could no longer write it; ask the owner to fix it");
    // Neither caller gets here with kOnlyUnderBackup: write_cannot_write hands it on and
    // write_cannot_replace returns before asking for a reason. The words below therefore only ever
    // speak of kHeldElsewhere.
    case ReplaceFailure::kOnlyUnderBackup:  // said on its own
    case ReplaceFailure::kHeldElsewhere:
      // The words of a file that cannot be opened for the same cause.
      return m.tr("another program is using the file; close it in that program and try again");
    case ReplaceFailure::kAttributeNotKept:
      // TRANSLATORS: a word or two follow: the attribute's name and why.
      return m.tr("an extended attribute or access list of it cannot be kept");
    case ReplaceFailure::kExists:
      return m.tr("a file of that name is there already");
    case ReplaceFailure::kOther:
      break;
  }
  // Reached by kOther, which has no words of its own: the system's text is the reason, and a
  // general one stands in when that text is empty.
  return failed.system_text[0] == '\0' ? m.tr("it cannot be written") : failed.system_text;
}

}  // namespace

// Writes one line for each fix in the list `fixes` holds, then at most one more line for the
// changes beyond it. The index of a fix is also what made.old_count() is asked with, so `fixes`
// and `made` must come from the same fixing of the same file.
void write_changes(TextOutput& out, const Messages& m, std::string_view file_name,
                   const LineFixes& fixes, const FixedSource& made) {
  const auto all = fixes.fixes();
  for (std::size_t i = 0; i < all.size(); ++i) {
    write_file_name(out, file_name);
    // The last branch takes every kind not named before it, so a new LineFix::Kind would be
    // reported as a changed count until it gets a branch of its own.
    if (all[i].kind == LineFix::Kind::kRemoveBlankLine) {
      Messages::write(out, m.tr("line %d: the blank line was removed"), {all[i].line});
    } else if (all[i].kind == LineFix::Kind::kRewriteCount) {
      // TRANSLATORS: a count typed in full-width digits, now in 0-9.
      Messages::write(out, m.tr("line %1$d: the full-width number now reads %2$d"),
                      {all[i].line, all[i].count});
    } else {
      // old_count() sets `cut` when it hands back only the front of the old text; the dots then
      // show the reader that it went on.
      bool cut = false;
      std::string old(made.old_count(i, cut));
      if (cut) old += "...";
      // TRANSLATORS: a count changed: its line, what it said and what it says now.
      Messages::write(out, m.tr("line %1$d: %2$s -> %3$d"),
                      {all[i].line, MessageArg::text(old), all[i].count});
    }
    out.end_line();
  }
  // Past the first list, only how many: their old counts are in the copy.
  if (made.made() > all.size()) {
    // The test above keeps this unsigned subtraction from wrapping around. With 12 changes made
    // and 10 listed, `more` is 2 and the plural form is chosen.
    const std::size_t more = made.made() - all.size();
    write_file_name(out, file_name);
    Messages::write(
        out,
        m.tr_plural("and %1$d more change, up to line %2$d",
                    "and %1$d more changes, up to line %2$d", static_cast<std::uint64_t>(more)),
        {static_cast<std::int64_t>(more), made.last_line_changed()});
    out.end_line();
  }
  out.flush();
}

// The number of changes goes in twice: once to pick the singular or plural wording, once as the
// %1$d shown in it.
void write_fixed(TextOutput& out, const Messages& m, std::string_view file_name,
                 std::size_t changes, std::string_view backup) {
  write_file_name(out, file_name);
  Messages::write(out,
                  m.tr_plural("fixed with %1$d change; the file as it was is kept as %2$s",
                              "fixed with %1$d changes; the file as it was is kept as %2$s",
                              static_cast<std::uint64_t>(changes)),
                  {static_cast<std::int64_t>(changes), MessageArg::native(backup)});
  out.end_line();
  out.flush();
}

// Writes up to two notes on a replacement that succeeded, each independent of the other; with
// nothing to tell, no line is written.
void write_replace_notes(TextOutput& out, const Messages& m, std::string_view file_name,
                         const ReplaceResult& replaced) {
  // A negative old_owner means there is no change of owner to report, and the other three IDs are
  // then not looked at.
  if (replaced.old_owner >= 0) {
    write_file_name(out, file_name);
    // TRANSLATORS: user and group IDs: the file's owner and group before
    // and after the fix.
    Messages::write(out,
                    m.tr("it belonged to user %1$d and group %2$d; the fixed file belongs to user"
                         " %3$d and group %4$d, as made by this user, and set-user-ID and"
                         " set-group-ID are cleared"),
                    {static_cast<std::int64_t>(replaced.old_owner),
                     static_cast<std::int64_t>(replaced.old_group),
                     static_cast<std::int64_t>(replaced.new_owner),
                     static_cast<std::int64_t>(replaced.new_group)});
    out.end_line();
  }
  // A replacement puts a new file under this one name, so other hard links go on leading to the
  // old content.
  if (replaced.other_links > 0) {
    write_file_name(out, file_name);
    Messages::write(out,
                    m.tr_plural("%d other name of the file (a hard link) still holds it as it was",
                                "%d other names of the file (hard links) still hold it as it was",
                                static_cast<std::uint64_t>(replaced.other_links)),
                    {static_cast<std::int64_t>(replaced.other_links)});
    out.end_line();
  }
  out.flush();
}

// The switch has no default, so a new NotFixed value needs a case here; without one the line would
// end right after the file's name.
void write_not_fixed(TextOutput& out, const Messages& m, std::string_view file_name, NotFixed why) {
  write_file_name(out, file_name);
  switch (why) {
    case NotFixed::kNothingToFix:
      out.write_utf8(m.tr("nothing to fix; the file was not changed"));
      break;
    case NotFixed::kNoChangeFound:
      out.write_utf8(
          m.tr("no count or blank line that --fix could change explains the errors; the file"
               " was not changed. Mend them by hand"));
      break;
    case NotFixed::kLinesDiffer:
      out.write_utf8(
          m.tr("the file's lines are not those the check read; the file was not changed"));
      break;
    case NotFixed::kChangedSinceListed:
      out.write_utf8(m.tr("the file changed after it was listed; it was not changed"));
      break;
  }
  out.end_line();
  out.flush();
}

void write_cannot_write(TextOutput& out, const Messages& m, std::string_view file_name,
                        const ReplaceResult& failed) {
  // This failure can't use the message below, which ends in "nothing was changed": the file has by
  // now lost its name and sits under the backup's.
  if (failed.failure == ReplaceFailure::kOnlyUnderBackup)
    return write_cannot_replace(out, m, file_name, failed);
  // TRANSLATORS: %1$s is the file's name; %2$s says why it cannot be
  // written. "error:" as the kind of a finding is translated.
  Messages::write(
      out, m.tr("%1$s: error: cannot write it: %2$s; nothing was changed"),
      {MessageArg::native(file_name), MessageArg::text(replace_failure_reason(m, failed))});
  out.end_line();
  out.flush();
}

// Except for a file left under its backup name, the message promises that the file is as it was,
// so call this only for failures where that holds.
void write_cannot_replace(TextOutput& out, const Messages& m, std::string_view file_name,
                          const ReplaceResult& failed) {
  if (failed.failure == ReplaceFailure::kOnlyUnderBackup) {
    // TRANSLATORS: %2$s is the name the file as it was now has.
    Messages::write(out,
                    m.tr("%1$s: error: cannot fix it: the fixed file could not take its place,"
                         " and the file as it was could not go back to its name: it is now %2$s."
                         " Give it its name back"),
                    {MessageArg::native(file_name), MessageArg::native(failed.backup)});
    out.end_line();
    out.flush();
    return;
  }
  // TRANSLATORS: %1$s is the file's name; %2$s says why it cannot be fixed.
  // "error:" as the kind of a finding is translated.
  std::string reason = replace_failure_reason(m, failed);
  // For this failure system_text holds the attribute's name and why it can't be kept, which the
  // shared reason leaves out. It is added in brackets, which is why `reason` is a string of its
  // own.
  if (failed.failure == ReplaceFailure::kAttributeNotKept) {
    reason.append(" (").append(failed.system_text).append(")");
  }
  Messages::write(out, m.tr("%1$s: error: cannot fix it: %2$s; the file was left as it was"),
                  {MessageArg::native(file_name), MessageArg::text(reason.c_str())});
  out.end_line();
  out.flush();
}

void write_cannot_open_to_fix(TextOutput& out, const Messages& m, std::string_view file_name,
                              OpenFailure why, const char* system_text, ShellStyle style) {
  // Only a read-only file needs words particular to --fix. Every other cause is worded by
  // write_cannot_open, the one place where `system_text` and `style` are used.
  if (why != OpenFailure::kReadOnly) {
    write_cannot_open(out, m, file_name, why, system_text, style);
    return;
  }
  Messages::write(out, m.tr("%1$s: error: cannot open it: %2$s"),
                  {MessageArg::native(file_name),
                   MessageArg::text(m.tr("the file is read-only, and --fix changes only a file"
                                         " that may be written"))});
  out.end_line();
  out.flush();
}

}  // namespace orglist
