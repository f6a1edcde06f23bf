#include "app/listing_run.h"

#include <memory>
#include <optional>
#include <string_view>

#include "app/exit_status.h"
#include "app/fix_run.h"
#include "app/listing_hint.h"
#include "app/organisation_input.h"
#include "app/pause.h"
#include "app/sheet_write.h"
#include "encoding/input_encoding.h"
#include "fix/fix_messages.h"
#include "organisation/listing.h"
#include "output/messages.h"
#include "sheet/sheet_messages.h"

namespace orglist {
namespace {

// 無法開啟 (cannot open) in Big5 (code page 950), followed by a space and the
// file's name.
constexpr std::string_view kCannotOpen = "\xB5\x4C\xAA\x6B\xB6\x7D\xB1\xD2 ";
constexpr std::string_view kPrompt = "Press <enter> to continue ...\n";

// What listing a file came to.
enum class ListedAs {
  kListed,
  kWritableSheet,  // a sheet whose organisation file can be written
  kUnreadSheet,    // a sheet that cannot be read: nothing was listed
};

// Lists what `file` holds, read as `source` says. The reader ends here,
// before anything reads the file again. A sheet that cannot be read is
// said on standard error, and nothing is listed. Whether a sheet's
// organisation file can be written is asked only where the write may be
// offered (`may_offer`): it may take a reading of its own.
ListedAs list_file(Platform& platform, const OrganisationSource& source, ByteSource& file,
                   TextOutput& out, bool may_offer) {
  OrganisationInput input(file, source.input_encoding, source.form);
  SheetSource* sheet = input.sheet();
  if (sheet != nullptr) {
    const SheetProblem& problem = sheet->prepare();
    TextOutput err(platform.standard_error(), LineEnd::kLf);
    const Messages messages(platform);
    if (!problem.ok()) {
      err.write_utf8("orglist: ");
      write_sheet_problem(err, messages, source.name, source.form == InputForm::kJson, problem);
      err.flush();
      return ListedAs::kUnreadSheet;
    }
    write_sheet_moves(err, messages, source.name, *sheet);
    err.flush();
  }
  print_listing(input.reader(), out);
  if (sheet == nullptr || !may_offer) return ListedAs::kListed;
  return sheet->lacking().ok() ? ListedAs::kWritableSheet : ListedAs::kListed;
}

// Of two exit statuses, the one that wins: the lowest other than kExitOk.
int first_failure(int a, int b) {
  if (a == kExitOk) return b;
  if (b == kExitOk) return a;
  return a < b ? a : b;
}

// F at the pause: the fix that was offered, made in the file that was
// listed, unless the file changed since; said on `out`. Its exit status.
int fix_after_listing(Platform& platform, const OrganisationSource& source,
                      std::unique_ptr<ByteSource> file, const FileStamp& at_open, TextOutput& out) {
  if (file->stamp() != at_open) {
    write_not_fixed(out, Messages(platform), source.name, NotFixed::kChangedSinceListed);
    return out.failed() ? kExitWriteFailed : kExitCannotOpen;
  }
  return fix_open_file(platform, source, std::move(file), at_open, out);
}

// What the listing's first part left for the pause: the file, kept open to
// the end of the run (the pause included, so that others cannot delete or
// rename it meanwhile), and what was offered for it.
struct Listed {
  OpenFailure failure = OpenFailure::kNone;
  std::unique_ptr<ByteSource> file;
  std::optional<FileStamp> at_open;
  HintOffers hint;             // F and A, after a text file's findings
  bool write_offered = false;  // W, to write the organisation file beside the sheet
  bool sheet_unread = false;   // a sheet that cannot be read: nothing was listed
};

// Opens the file and lists it, or says that it cannot be opened, then the
// word about its mistakes; the listing, the hint's check and a fix asked
// for at the pause each read the file in turn.
Listed open_and_list(Platform& platform, const ListingOptions& options, TextOutput& out) {
  OpenResult opened = open_organisation(platform, options.source);
  Listed listed;
  listed.failure = opened.failure();
  listed.file = opened.take_file();
  if (opened.failure() == OpenFailure::kIsStandardOutput) {
    // Not a word on standard output: it would be written into the file.
    TextOutput err(platform.standard_error(), LineEnd::kLf);
    const Messages messages(platform);
    Messages::write(
        err,
        messages.tr("orglist: %s: standard output goes into this very file, so nothing was"
                    " written; send the output to another file\n"),
        {MessageArg::native(options.source.name)});
    err.flush();
  } else if (opened.ok()) {
    listed.at_open = listed.file->stamp();
    // A fix, every finding, or the write of a sheet's organisation file, is
    // offered only to a person who sees the listing and answers the pause,
    // for a file that was named. A sheet's mistakes are said before the
    // listing.
    const bool may_offer = options.pause && !options.source.standard_input &&
                           platform.standard_input().is_interactive() &&
                           platform.standard_output().is_terminal();
    const ListedAs as = list_file(platform, options.source, *listed.file, out, may_offer);
    listed.sheet_unread = as == ListedAs::kUnreadSheet;
    out.flush();
    if (options.source.form == InputForm::kText) {
      listed.hint =
          write_mistakes_hint(platform, options.source, *listed.file, listed.at_open, may_offer);
    } else if (may_offer && as == ListedAs::kWritableSheet) {
      write_write_offer(out, Messages(platform));
      out.flush();
      listed.write_offered = true;
    }
  } else {
    out.write(kCannotOpen);
    out.write_native(options.source.name);
    out.write("\n");
    out.flush();
    write_cannot_open_hint(platform, options.source, opened);
  }
  return listed;
}

}  // namespace

int run_organisation_listing(Platform& platform, const ListingOptions& options) {
  TextOutput out(platform.standard_output());
  Listed listed = open_and_list(platform, options, out);
  // Standard input that holds the organisation has been read: Enter is
  // awaited from the terminal instead, and not at all where there is none.
  ByteSource* keyboard =
      options.source.standard_input ? platform.terminal_input() : &platform.standard_input();
  EnteredLine entered;
  // A sheet that cannot be read leaves standard output empty, but for the
  // prompt on a terminal, which keeps the error in sight until it is read.
  const bool prompt = !listed.sheet_unread || platform.standard_output().is_terminal();
  if (options.pause && keyboard != nullptr && prompt) {
    if (listed.failure != OpenFailure::kIsStandardOutput) out.write(kPrompt);
    wait_for_enter(out, *keyboard, &entered);
    // A: every finding, page by page, then the wait again, where F is
    // still taken, and A again.
    while (listed.hint.all && takes_all_offer(entered)) {
      write_all_findings(platform, options.source, *listed.file, listed.at_open, *keyboard,
                         listed.hint.fix);
      out.write(kPrompt);
      wait_for_enter(out, *keyboard, &entered);
    }
  }
  int fixed = kExitOk;
  const bool fix = listed.hint.fix && takes_fix_offer(entered);
  const bool write = listed.write_offered && takes_write_offer(entered);
  if (fix) {
    fixed =
        fix_after_listing(platform, options.source, std::move(listed.file), *listed.at_open, out);
  } else if (write) {
    if (listed.file->rewind()) {
      fixed = write_beside_sheet(platform, options.source, *listed.file, out);
    } else {
      write_cannot_write(out, Messages(platform), options.source.name,
                         ReplaceResult::failed(ReplaceFailure::kContentUnreadable));
      fixed = kExitCannotOpen;
    }
  }
  if (fix || write) {
    // What the fix did and left stays in sight until it is read: a console
    // window opened for this run closes when the run ends.
    out.write(kPrompt);
    wait_for_enter(out, *keyboard);
  }
  out.flush();
  if (listed.failure != OpenFailure::kNone) return kExitCannotOpen;
  if (listed.sheet_unread)
    return first_failure(kExitErrorsFound, out.failed() ? kExitWriteFailed : kExitOk);
  return first_failure(out.failed() ? kExitWriteFailed : kExitOk, fixed);
}

}  // namespace orglist
