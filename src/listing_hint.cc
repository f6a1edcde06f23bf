/*
 * Writes at most one line to standard error after a listing. A failed open is explained from the
 * result the caller passes in. Otherwise the file may be opened a second time and checked with the
 * check's own report thrown away, since only its count of errors decides whether the hint appears.
 */
#include "listing_hint.h"

#include "check.h"
#include "check_messages.h"
#include "input_encoding.h"
#include "messages.h"
#include "organisation_reader.h"
#include "text_output.h"

namespace orglist {
namespace {

// Accepts every write and drops it, so the check runs to its result without showing anything or
// seeing an output failure.
class Discard final : public TextSink {
 public:
  bool write(const TextRun*, std::size_t) override { return true; }
};

bool would_find_errors(Platform& platform, const OrganisationSource& source) {
  OpenResult again = platform.open_organisation(source);
  // The file may have gone or been locked since the listing; the hint is then left out rather than
  // reporting a second failure.
  if (!again.ok()) return false;
  WrappedInput input = wrap_input(again.take_file(), source.input_encoding);
  OrganisationReader reader(std::move(input.source));
  Discard nowhere;
  TextOutput quiet(nowhere);
  // The language has no effect here, as the messages go to the discarding sink.
  return check_organisation(reader, source.name, quiet, Messages(Language::kEnglish),
                            input.converter)
             .errors > 0;
}

// The option must repeat the encoding used here, or the suggested command could read the file
// differently. Big5 adds nothing to the command.
const char* option_for(InputEncoding encoding) {
  switch (encoding) {
    case InputEncoding::kUtf8:
      return " --input-encoding=utf-8";
    case InputEncoding::kUtf16:
      return " --input-encoding=utf-16";
    case InputEncoding::kAuto:
      return " --input-encoding=auto";
    case InputEncoding::kBig5:
      break;
  }
  return "";
}

}  // namespace

void write_listing_hint(Platform& platform, const OrganisationSource& source,
                        const OpenResult& opened, bool file_is_regular) {
  // Comes first, so that without a terminal the file is not read a second time.
  if (!platform.standard_error().is_terminal()) return;
  if (opened.failure() == OpenFailure::kIsStandardOutput) return;  // said already
  const Messages messages(platform);
  TextOutput err(platform.standard_error(), LineEnd::kLf);
  if (!opened.ok()) {
    Messages::write(
        err, messages.tr("orglist: cannot open %1$s: %2$s\n"),
        {MessageArg::native(source.name),
         MessageArg::text(open_failure_reason(messages, opened.failure(), opened.system_text()))});
  } else if (file_is_regular && !source.standard_input && would_find_errors(platform, source)) {
    // TRANSLATORS: %2$s is empty or an option such as " --input-encoding=utf-8";
    // %1$s and %3$s are the file's name.
    Messages::write(
        err,
        messages.tr("orglist: %1$s has mistakes that the listing does not show; see"
                    " them with: orglist --check%2$s %3$s\n"),
        {MessageArg::native(source.name), MessageArg::text(option_for(source.input_encoding)),
         MessageArg::native(source.name)});
  }
  err.flush();
}

}  // namespace orglist
