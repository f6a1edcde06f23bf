// The organisation file opened, and read as what it is saved in: the one way
// the listing, the check, the fix, the formats and the hint after a listing
// open it and make their reader.
#ifndef ORGLIST_APP_ORGANISATION_INPUT_H_
#define ORGLIST_APP_ORGANISATION_INPUT_H_

#include <memory>

#include "encoding/input_encoding.h"
#include "io/byte_stream.h"
#include "organisation/organisation_file.h"
#include "organisation/organisation_reader.h"
#include "output/messages.h"
#include "output/text_output.h"
#include "platform/platform.h"
#include "sheet/sheet_source.h"

namespace orglist {

// The organisation as `source` names it, from a file or standard input.
inline OpenResult open_organisation(Platform& platform, const OrganisationSource& source,
                                    OpenFor purpose = OpenFor::kReading) {
  return source.standard_input ? platform.open_standard_input()
                               : platform.open_for_update(source.name, purpose);
}

// Opens `source` for a run that reports to `out` (--check, --fix). Where it
// cannot be opened, or is no file the run can take (for kReading a device,
// whose data may never end; for kReplacing anything but a regular file),
// says why, on standard error where standard output is the file itself,
// and gives null.
std::unique_ptr<ByteSource> open_for_report(Platform& platform, const Messages& messages,
                                            const OrganisationSource& source, OpenFor purpose,
                                            TextOutput& out);

class OrganisationInput {
 public:
  // Reads `file`, which stays the caller's and must outlive this, as
  // `encoding` says: as it is for Big5 (nothing in front, so the listing
  // reads as fast as ever), otherwise through a ConvertingSource. A sheet
  // (`form` CSV or JSON) is read as the organisation file made from it
  // (sheet_source.h); one that cannot be read again from its start, such
  // as a pipe, is first read whole into memory, up to kMostSpooledBytes.
  OrganisationInput(ByteSource& file, InputEncoding encoding, InputForm form = InputForm::kText);
  ~OrganisationInput();

  static constexpr std::size_t kMostSpooledBytes = 64 * 1024 * 1024;

  OrganisationReader& reader() { return reader_; }

  // The converter in front of the file, to ask what it found; null for Big5
  // and for a sheet.
  const ConvertingSource* converter() const { return converter_.get(); }

  // The sheet the organisation is made from; null for the organisation file.
  // Its problem, found before the reader reads a byte, is to be told instead
  // of anything read.
  SheetSource* sheet() { return sheet_.get(); }

 private:
  std::unique_ptr<ByteSource> spooled_;
  std::unique_ptr<ConvertingSource> converter_;
  std::unique_ptr<SheetSource> sheet_;
  OrganisationReader reader_;
};

}  // namespace orglist

#endif  // ORGLIST_APP_ORGANISATION_INPUT_H_
