#include "app/run_sequence.h"

#include <memory>
#include <optional>
#include <string_view>

#include "app/exit_status.h"
#include "app/listing_hint.h"
#include "app/organisation_input.h"
#include "app/pause.h"
#include "encoding/input_encoding.h"
#include "organisation/listing.h"
#include "output/messages.h"

namespace orglist {
namespace {

// 無法開啟 (cannot open) in Big5 (code page 950), followed by a space and the
// file's name.
constexpr std::string_view kCannotOpen = "\xB5\x4C\xAA\x6B\xB6\x7D\xB1\xD2 ";
constexpr std::string_view kPrompt = "Press <enter> to continue ...\n";

// Lists what `file` holds, read as `encoding` says. The reader ends here,
// before anything reads the file again.
void list_file(ByteSource& file, InputEncoding encoding, TextOutput& out) {
  OrganisationInput input(file, encoding);
  print_listing(input.reader(), out);
}

}  // namespace

int run_organisation_listing(Platform& platform, const ListingOptions& options) {
  TextOutput out(platform.standard_output());
  OpenResult opened = platform.open_organisation(options.source);
  // Kept open to the end of the run, the pause included, so that others
  // cannot delete or rename it meanwhile; the listing and the hint's check
  // each read it in turn.
  const std::unique_ptr<ByteSource> file = opened.take_file();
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
    const std::optional<FileStamp> at_open = file->stamp();
    list_file(*file, options.source.input_encoding, out);
    out.flush();
    write_mistakes_hint(platform, options.source, *file, at_open);
  } else {
    out.write(kCannotOpen);
    out.write_native(options.source.name);
    out.write("\n");
    out.flush();
    write_cannot_open_hint(platform, options.source, opened);
  }
  // Standard input that holds the organisation has been read: Enter is
  // awaited from the terminal instead, and not at all where there is none.
  ByteSource* keyboard =
      options.source.standard_input ? platform.terminal_input() : &platform.standard_input();
  if (options.pause && keyboard != nullptr) {
    if (opened.failure() != OpenFailure::kIsStandardOutput) out.write(kPrompt);
    wait_for_enter(out, *keyboard);
  }
  out.flush();
  if (!opened.ok()) return kExitCannotOpen;
  return out.failed() ? kExitWriteFailed : kExitOk;
}

}  // namespace orglist
