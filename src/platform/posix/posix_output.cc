#include "platform/posix/posix_output.h"

#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

#include "encoding/big5.h"
#include "encoding/cp950.h"
#include "encoding/utf8.h"
#include "platform/posix/posix_io.h"

namespace orglist {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
constexpr char kSource[] = "CP950";

bool is_big5_already(const char* codeset) {
  return ::strcasecmp(codeset, "BIG5") == 0 || ::strcasecmp(codeset, "BIG5-HKSCS") == 0 ||
         ::strcasecmp(codeset, "BIG5HKSCS") == 0 || ::strcasecmp(codeset, "CP950") == 0;
}

bool is_utf8(const char* codeset) {
  return ::strcasecmp(codeset, "UTF-8") == 0 || ::strcasecmp(codeset, "UTF8") == 0;
}

// Whether a locale's name, such as "zh_TW.UTF-8@latin", names UTF-8.
bool locale_name_says_utf8(const char* name) {
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr) return false;
  char codeset[16] = {};
  for (std::size_t i = 0; i + 1 < sizeof codeset && dot[1 + i] != '\0' && dot[1 + i] != '@'; ++i) {
    codeset[i] = dot[1 + i];
  }
  return is_utf8(codeset);
}

// The character set of the user's locale, which a terminal shows and
// messages elsewhere are written in. Where the locale is named but not
// installed, as on many small systems, the C library falls back to ASCII;
// the name of the locale still tells the character set the user set up.
const char* locale_codeset() {
  if (::setlocale(LC_CTYPE, "") != nullptr) return ::nl_langinfo(CODESET);
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* name = ::getenv(variable);
    if (name == nullptr || name[0] == '\0') continue;
    return locale_name_says_utf8(name) ? "UTF-8" : "ANSI_X3.4-1968";
  }
  return "ANSI_X3.4-1968";
}

// Whether `converter` carries Chinese across: a character set such as ASCII
// cannot, and the bytes are then better left as they are.
bool holds_chinese(iconv_t converter) {
  char probe[] = "\xBE\xC7\xAE\xD5";  // 學校
  char out[32];
  char* in = probe;
  std::size_t in_left = 4;
  char* to = out;
  std::size_t out_left = sizeof out;
  const bool ok = ::iconv(converter, &in, &in_left, &to, &out_left) != static_cast<std::size_t>(-1);
  ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
  return ok;
}

}  // namespace

PosixOutput::~PosixOutput() {
  if (converter_ != kNoConverter) ::iconv_close(converter_);
}

void PosixOutput::start(OutputEncoding encoding, StreamText text) {
  terminal_ = ::isatty(fd_) == 1;
  target_ = output_target(encoding, terminal_, text);
  // Only a terminal and messages need the locale; a listing elsewhere never
  // loads it, and messages load it once there is something to say.
  settled_ = false;
  const bool follows_locale =
      target_ == OutputTarget::kTerminal || target_ == OutputTarget::kLocale;
  if (!terminal_ && !follows_locale) follow_locale();
}

void PosixOutput::follow_locale() const {
  settled_ = true;
  const OutputTarget target = target_;
  const bool follows_locale = target == OutputTarget::kTerminal || target == OutputTarget::kLocale;
  const char* codeset = terminal_ || follows_locale ? locale_codeset() : nullptr;
  native_utf8_ = codeset != nullptr && is_utf8(codeset);
  Mode mode = Mode::kAsIs;
  if (target == OutputTarget::kUtf8 || (follows_locale && native_utf8_)) {
    mode = Mode::kUtf8;
  } else if (follows_locale && !is_big5_already(codeset)) {
    open_converter(codeset);
    if (converter_ != kNoConverter) mode = Mode::kIconv;
  }
  if (mode_ != Mode::kSilent) mode_ = mode;
}

void PosixOutput::open_converter(const char* target) const {
  converter_ = ::iconv_open(target, kSource);
  if (converter_ == kNoConverter) return;
  if (!holds_chinese(converter_)) {
    ::iconv_close(converter_);
    converter_ = kNoConverter;
    return;
  }
  const iconv_t from_utf8 = ::iconv_open(target, "UTF-8");
  if (from_utf8 != kNoConverter) {
    char fffd[] = "\xEF\xBF\xBD";  // U+FFFD REPLACEMENT CHARACTER
    char* in = fffd;
    std::size_t in_left = 3;
    char* to = replacement_;
    std::size_t out_left = sizeof replacement_;
    if (::iconv(from_utf8, &in, &in_left, &to, &out_left) != static_cast<std::size_t>(-1)) {
      replacement_size_ = sizeof replacement_ - out_left;
    }
    ::iconv_close(from_utf8);
  }
}

bool PosixOutput::write_converted(const TextRun* runs, std::size_t count) {
  if (mode_ == Mode::kSilent) return true;
  for (std::size_t i = 0; i < count; ++i) {
    const bool ok = runs[i].kind == TextKind::kBig5 ? convert(runs[i].data, runs[i].size)
                                                    : out_.append(runs[i].data, runs[i].size);
    if (!ok) {
      out_.clear();
      return false;
    }
  }
  return out_.hand_on();
}

bool PosixOutput::convert(const char* data, std::size_t size) {
  if (mode_ == Mode::kUtf8) return convert_to_utf8(data, size);
  char* in = const_cast<char*>(data);  // iconv's interface; the text is only read
  std::size_t in_left = size;
  while (in_left > 0) {
    char* to = out_.free_space();
    const std::size_t room = out_.room();
    std::size_t out_left = room;
    const bool done =
        ::iconv(converter_, &in, &in_left, &to, &out_left) != static_cast<std::size_t>(-1);
    const int error = errno;
    out_.added(room - out_left);
    if (done) break;
    if (error == E2BIG) {
      if (!out_.hand_on()) return false;
      continue;
    }
    // EILSEQ or EINVAL: a character that cannot be shown at `in`.
    ::iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    if (!out_.append(replacement_, replacement_size_)) return false;
    const std::size_t skip =
        big5_character_length(reinterpret_cast<const unsigned char*>(in), in_left);
    in += skip;
    in_left -= skip;
  }
  return true;
}

bool PosixOutput::convert_to_utf8(const char* data, std::size_t size) {
  const auto* text = reinterpret_cast<const unsigned char*>(data);
  while (size > 0) {
    if (!out_.make_room(4)) return false;
    const cp950::Character d = cp950::decode(text, size);
    text += d.size;
    size -= d.size;
    out_.added(encode_utf8(d.code, out_.free_space()));
  }
  return true;
}

}  // namespace orglist
