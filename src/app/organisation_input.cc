/*
 * Builds the chain of byte sources between an opened file and the OrganisationReader, and opens
 * the file for runs that report on it. Text is read straight from the file as Big5 or through one
 * converter; a sheet is read through a SheetSource that makes a fresh converter and row reader for
 * each pass. Such passes need an input that can be rewound, so anything but a regular file is
 * first copied into memory. The layers refer to the ones below without owning them, so the lower
 * ones must live longer.
 */
#include "app/organisation_input.h"

#include <cstring>
#include <vector>

#include "check/check_messages.h"
#include "fix/fix_messages.h"
#include "sheet/csv_rows.h"
#include "sheet/json_rows.h"

namespace orglist {
namespace {

// Gives null for a sheet too, because sheet_for makes its own converter for each pass.
std::unique_ptr<ConvertingSource> converter_for(ByteSource& file, InputEncoding encoding,
                                                InputForm form) {
  if (encoding == InputEncoding::kBig5 || form != InputForm::kText) return nullptr;
  return std::make_unique<ConvertingSource>(file, encoding);
}

// A pipe's data, read whole, to be read again from its start. A read that
// fails, or data past the limit, is served as a failed read where it stood.
class SpooledSource final : public ByteSource {
 public:
  // Reads until the end, an error or the limit. A block that would pass the limit is dropped
  // whole: a total of exactly `most` bytes is kept, one more counts as a failure.
  SpooledSource(ByteSource& from, std::size_t most) {
    unsigned char block[16 * 1024];
    for (;;) {
      const std::ptrdiff_t n = from.read(block, sizeof block);
      // The test for n <= 0 must come first, as a negative n cast to size_t would become a huge
      // number.
      if (n <= 0 || bytes_.size() + static_cast<std::size_t>(n) > most) {
        failed_ = n != 0;
        return;
      }
      bytes_.insert(bytes_.end(), block, block + n);
    }
  }
  std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) override {
    // The failure shows only after all kept bytes have been served, and again after each rewind,
    // so every pass sees the same data and the same ending.
    if (pos_ == bytes_.size()) return failed_ ? -1 : 0;
    std::size_t n = bytes_.size() - pos_;
    if (n > capacity) n = capacity;
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }
  bool rewind() override {
    pos_ = 0;
    return true;
  }
  bool is_regular_file() const override { return true; }

 private:
  std::vector<unsigned char> bytes_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

// The sheet in `file`, read again from its start for each pass over it.
std::unique_ptr<SheetSource> sheet_for(ByteSource& file, InputEncoding encoding, InputForm form) {
  if (form == InputForm::kText) return nullptr;
  // JSON is UTF-8 unless a byte order mark says otherwise: text that could
  // be read either way is not taken for Big5.
  if (form == InputForm::kJson && encoding == InputEncoding::kAuto) encoding = InputEncoding::kUtf8;
  // The first call reads from where the file stands; later ones rewind. If that fails, the result
  // is returned with no rows set.
  auto open = [&file, encoding, form, first = true]() mutable {
    OpenedRows opened;
    if (!first && !file.rewind()) return opened;
    first = false;
    auto text = std::make_unique<ConvertingSource>(file, encoding);
    // Taken before the move below: moving a unique_ptr leaves the object where it is, so this
    // pointer and the reference held by the rows stay valid.
    opened.converter = text.get();
    if (form == InputForm::kCsv) {
      opened.rows = std::make_unique<CsvRows>(*text);
    } else {
      opened.rows = std::make_unique<JsonRows>(*text);
    }
    opened.text = std::move(text);
    return opened;
  };
  return std::make_unique<SheetSource>(open, form == InputForm::kCsv);
}

// `spooled` owns the copy and must outlive the reference returned. Text is never copied.
ByteSource& spool_if_needed(ByteSource& file, InputForm form,
                            std::unique_ptr<ByteSource>& spooled) {
  if (form == InputForm::kText || file.is_regular_file()) return file;
  spooled = std::make_unique<SpooledSource>(file, OrganisationInput::kMostSpooledBytes);
  return *spooled;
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
  // Reading accepts a pipe but no device; replacing needs a regular file that also has a stamp. On
  // refusal the file is released on return.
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

// Members are initialised in the order the class declares them, so spooled_ already exists when
// sheet_ fills it, and reader_ comes last because it needs the finished sources. Destruction runs
// the other way, the reader first. The reader takes the topmost layer there is: sheet, converter
// or the file.
OrganisationInput::OrganisationInput(ByteSource& file, InputEncoding encoding, InputForm form)
    : converter_(converter_for(file, encoding, form)),
      sheet_(sheet_for(spool_if_needed(file, form, spooled_), encoding, form)),
      reader_(sheet_ != nullptr       ? static_cast<ByteSource*>(sheet_.get())
              : converter_ != nullptr ? static_cast<ByteSource*>(converter_.get())
                                      : &file) {}

OrganisationInput::~OrganisationInput() = default;

}  // namespace orglist
