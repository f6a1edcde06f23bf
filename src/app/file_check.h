// The check of an organisation file that can be read again: one reading
// finds the counts and blank lines that explain it (check/check.h), and a
// second, of the file with them mended, judges every line in the role that
// explanation gives it. A `?` or a character the encoding lacks is so found
// on every line, past a count that is off as well as before it, and a name
// is told as the level it is. A file whose counts all agree is read once,
// without looking for counts that are off.
#ifndef ORGLIST_APP_FILE_CHECK_H_
#define ORGLIST_APP_FILE_CHECK_H_

#include <memory>

#include "check/check.h"
#include "encoding/encodings.h"
#include "fix/fixed_source.h"
#include "io/byte_stream.h"

namespace orglist {

// Checks `file`, read from where it stands (its start) in `encoding`, into
// `result`, which starts empty. Where the check finds changes that explain
// the file, and `file` reads again from its start, the findings in lines'
// own text (check_findings.h: is_judged_on_explanation) are those of the
// file as mended, each told at its line in the file as it is; the rest are
// those of the first reading. Where the second reading cannot be made, or
// either finds more than it shows, the first reading's findings stand.
void check_file(ByteSource& file, InputEncoding encoding, CheckResult& result);

// The changes past a list that is not complete: the check, run again on the
// file, from its start, with its fixes started after the last one made.
class FixesFoundAgain final : public FixSupply {
 public:
  explicit FixesFoundAgain(InputEncoding encoding) : encoding_(encoding) {}
  bool fixes_after(ByteSource& raw, std::int64_t after, LineFixes& into) override;

 private:
  InputEncoding encoding_;
  std::unique_ptr<CheckResult> result_;
};

}  // namespace orglist

#endif  // ORGLIST_APP_FILE_CHECK_H_
