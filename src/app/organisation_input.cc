#include "app/organisation_input.h"

#include "check/check_messages.h"
#include "fix/fix_messages.h"

namespace orglist {
namespace {

std::unique_ptr<ConvertingSource> converter_for(ByteSource& file, InputEncoding encoding) {
  if (encoding == InputEncoding::kBig5) return nullptr;
  return std::make_unique<ConvertingSource>(file, encoding);
}

}  // namespace

std::unique_ptr<ByteSource> open_for_report(Platform& platform, const Messages& messages,
                                            const OrganisationSource& source, OpenFor purpose,
                                            TextOutput& out) {
  OpenResult opened = open_organisation(platform, source, purpose);
  std::unique_ptr<ByteSource> file = opened.take_file();
  if (!opened.ok()) {
    // Not into the file itself.
    TextOutput err(platform.standard_error(), LineEnd::kLf);
    TextOutput& to = opened.failure() == OpenFailure::kIsStandardOutput ? err : out;
    if (purpose == OpenFor::kReplacing) {
      write_cannot_open_to_fix(to, messages, source.name, opened.failure(), opened.system_text(),
                               platform.shell_style());
    } else {
      write_cannot_open(to, messages, source.name, opened.failure(), opened.system_text(),
                        platform.shell_style());
    }
    return nullptr;
  }
  const bool takes = purpose == OpenFor::kReplacing
                         ? file->is_regular_file() && file->stamp().has_value()
                         : !file->is_device();
  if (!takes) {
    write_cannot_open(out, messages, source.name, OpenFailure::kNotRegularFile, "",
                      platform.shell_style());
    return nullptr;
  }
  return file;
}

OrganisationInput::OrganisationInput(ByteSource& file, InputEncoding encoding)
    : converter_(converter_for(file, encoding)),
      reader_(converter_ != nullptr ? static_cast<ByteSource*>(converter_.get()) : &file) {}

}  // namespace orglist
