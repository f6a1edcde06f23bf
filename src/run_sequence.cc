#include "run_sequence.h"

#include <string_view>

#include "listing.h"
#include "organisation_reader.h"
#include "text_reader.h"

namespace orglist {
namespace {

// 無法開啟 zirk1.txt, in Big5 (code page 950).
constexpr std::string_view kCannotOpenMessage = "\xB5\x4C\xAA\x6B\xB6\x7D\xB1\xD2 zirk1.txt\n";
constexpr std::string_view kPrompt = "Press <enter> to continue ...\n";

// Hands the text reader one byte per read, so that reading a line of
// standard input never takes bytes beyond it.
class OneByteAtATime final : public ByteSource {
 public:
  explicit OneByteAtATime(ByteSource& source) : source_(source) {}
  std::ptrdiff_t read(unsigned char* buffer, std::size_t) override {
    return source_.read(buffer, 1);
  }

 private:
  ByteSource& source_;
};

}  // namespace

void wait_for_enter(TextOutput& out, ByteSource& input) {
  out.flush();
  OneByteAtATime one_by_one(input);
  unsigned char buffer[2];
  TextReader line(&one_by_one, buffer, sizeof buffer);
  constexpr std::size_t kKeptBytes = 49;
  for (std::size_t kept = 0;; ++kept) {
    const int c = line.peek();
    if (c == TextReader::kEnd) return;
    if (c == '\n') {
      line.advance();
      return;
    }
    if (kept == kKeptBytes) return;
    line.advance();
  }
}

int run_organisation_listing(Platform& platform) {
  TextOutput out(platform.standard_output());
  OrganisationReader reader = open_organisation_file(platform);
  const bool opened = !reader.is_failed();
  if (opened) {
    print_listing(reader, out);
  } else {
    out.write(kCannotOpenMessage);
  }
  out.write(kPrompt);
  wait_for_enter(out, platform.standard_input());
  if (!opened) return kExitCannotOpen;
  return out.failed() ? kExitWriteFailed : kExitOk;
}

}  // namespace orglist
