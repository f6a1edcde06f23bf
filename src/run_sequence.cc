#include "run_sequence.h"

#include <string_view>

#include "exit_status.h"
#include "listing.h"
#include "organisation_reader.h"

namespace orglist {
namespace {

// 無法開啟 (cannot open) in Big5 (code page 950), followed by a space and the
// file's name.
constexpr std::string_view kCannotOpen = "\xB5\x4C\xAA\x6B\xB6\x7D\xB1\xD2 ";
constexpr std::string_view kPrompt = "Press <enter> to continue ...\n";

constexpr int kCr = 0x0D;
constexpr int kLf = 0x0A;
constexpr int kEndOfFile = 0x1A;
constexpr int kNoByte = -1;

int read_one_byte(ByteSource& input) {
  unsigned char byte;
  return input.read(&byte, 1) == 1 ? byte : kNoByte;
}

}  // namespace

void wait_for_enter(TextOutput& out, ByteSource& input) {
  out.flush();
  constexpr std::size_t kKeptBytes = 49;
  const bool whole_line = input.is_interactive();
  std::size_t kept = 0;
  int pending = kNoByte;  // a byte read after a lone CR, not yet looked at
  for (;;) {
    int c = pending != kNoByte ? pending : read_one_byte(input);
    pending = kNoByte;
    if (c == kNoByte || c == kEndOfFile) return;
    std::size_t unkept = 1;  // raw bytes read for this text byte
    if (c == kCr) {
      const int next = read_one_byte(input);
      if (next == kLf) return;  // CR LF reads as the LF that ends the line
      if (next != kNoByte) {
        pending = next;
        unkept = 2;
      }
    }
    if (c == kLf) return;
    if (kept == kKeptBytes && !whole_line) {
      // The 50th text byte: left for the next reader, with any byte read
      // behind it, wherever the input can take them back.
      static_cast<void>(input.give_back(unkept));
      return;
    }
    if (kept < kKeptBytes) ++kept;
  }
}

int run_organisation_listing(Platform& platform, const ListingOptions& options) {
  TextOutput out(platform.standard_output());
  OpenResult opened = platform.open_for_update(options.file_name);
  OrganisationReader reader(opened.take_file());
  if (opened.failure() == OpenFailure::kIsStandardOutput) {
    // Not a word on standard output: it would be written into the file.
    TextOutput err(platform.standard_error(), LineEnd::kLf);
    err.write("orglist: ");
    err.write_native(options.file_name);
    err.write(": standard output is this very file; nothing was written\n");
    err.flush();
  } else if (opened.ok()) {
    print_listing(reader, out);
  } else {
    out.write(kCannotOpen);
    out.write_native(options.file_name);
    out.write("\n");
  }
  if (options.pause) {
    if (opened.failure() != OpenFailure::kIsStandardOutput) out.write(kPrompt);
    wait_for_enter(out, platform.standard_input());
  }
  out.flush();
  if (!opened.ok()) return kExitCannotOpen;
  return out.failed() ? kExitWriteFailed : kExitOk;
}

}  // namespace orglist
