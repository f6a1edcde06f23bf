#include "app/listing_hint.h"

#include <memory>
#include <string>

#include "app/organisation_input.h"
#include "check/check.h"
#include "check/check_messages.h"
#include "encoding/encoding_names.h"
#include "encoding/input_encoding.h"
#include "output/messages.h"
#include "output/shell_word.h"
#include "output/text_output.h"

namespace orglist {
namespace {

// At most `limit` bytes of `raw`. A file longer than that (one that grew
// after its size was asked, or whose size the system does not give) reads
// as failed past the limit, and says so.
class Bounded final : public ByteSource {
 public:
  Bounded(ByteSource& raw, std::int64_t limit) : raw_(raw), left_(limit) {}

  std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) override {
    if (left_ == 0) {
      unsigned char more = 0;
      const std::ptrdiff_t n = raw_.read(&more, 1);
      if (n == 0) return 0;
      exceeded_ = true;
      return -1;
    }
    if (static_cast<std::uint64_t>(capacity) > static_cast<std::uint64_t>(left_)) {
      capacity = static_cast<std::size_t>(left_);
    }
    const std::ptrdiff_t n = raw_.read(buffer, capacity);
    if (n > 0) left_ -= n;
    return n;
  }

  bool exceeded() const { return exceeded_; }

 private:
  ByteSource& raw_;
  std::int64_t left_;
  bool exceeded_ = false;
};

bool would_find_errors(const OrganisationSource& source, ByteSource& file,
                       const std::optional<FileStamp>& at_open) {
  if (source.standard_input || !file.is_regular_file() || !at_open ||
      at_open->size > kHintCheckLimitBytes || !file.rewind()) {
    return false;
  }
  Bounded bounded(file, kHintCheckLimitBytes);
  // Read as the listing read it: converted afresh from the start.
  OrganisationInput input(bounded, source.input_encoding);
  CheckResult result;
  check_organisation(input.reader(), input.converter(), result);
  const bool errors = result.findings.summary().errors > 0;
  return errors && !bounded.exceeded() && file.stamp() == at_open;
}

}  // namespace

void write_cannot_open_hint(Platform& platform, const OrganisationSource& source,
                            const OpenResult& failed) {
  if (!platform.standard_error().is_terminal()) return;
  if (failed.failure() == OpenFailure::kIsStandardOutput) return;  // said already
  const Messages messages(platform);
  TextOutput err(platform.standard_error(), LineEnd::kLf);
  Messages::write(
      err, messages.tr("orglist: cannot open %1$s: %2$s\n"),
      {MessageArg::native(source.name),
       MessageArg::text(open_failure_reason(messages, failed.failure(), failed.system_text()))});
  err.flush();
}

void write_mistakes_hint(Platform& platform, const OrganisationSource& source, ByteSource& file,
                         const std::optional<FileStamp>& at_open) {
  if (!platform.standard_error().is_terminal()) return;
  if (!would_find_errors(source, file, at_open)) return;
  std::string command = "orglist --check";
  // The check reads the file as the listing did: the option is named only
  // where it was not left to decide.
  if (source.input_encoding != InputEncoding::kAuto) {
    command.append(" --input-encoding=").append(name_of(source.input_encoding));
  }
  command.append(" ").append(file_argument(source.name, platform.shell_style()));
  const Messages messages(platform);
  TextOutput err(platform.standard_error(), LineEnd::kLf);
  // TRANSLATORS: %1$s is the file's name; %2$s is the command that checks
  // it, such as "orglist --check zirk1.txt", to be run as it is.
  Messages::write(err,
                  messages.tr("orglist: %1$s has mistakes that the listing does not show; see"
                              " them with: %2$s\n"),
                  {MessageArg::native(source.name), MessageArg::native(command)});
  err.flush();
}

}  // namespace orglist
