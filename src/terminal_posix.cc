/*
 * Decides once whether standard output needs converting and to which character set, then converts
 * each text written. decide() leaves converter_ at kNoConverter where the bytes should pass as
 * they are, and sink() hands out the raw sink on that value. write() uses the converter without a
 * check, so it is to be reached through sink().
 */
#include "terminal_posix.h"

#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>

#include "big5.h"

namespace orglist {
namespace {

// What iconv_open returns on failure, and the value converter_ starts with, so "failed" and "not
// needed" are handled alike.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
constexpr char kSource[] = "CP950";

bool is_big5_already(const char* codeset) {
  return ::strcasecmp(codeset, "BIG5") == 0 || ::strcasecmp(codeset, "BIG5-HKSCS") == 0 ||
         ::strcasecmp(codeset, "BIG5HKSCS") == 0 || ::strcasecmp(codeset, "CP950") == 0;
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
  // The result is taken before the call below, which resets the converter to its first state for
  // write().
  const bool ok = ::iconv(converter, &in, &in_left, &to, &out_left) != static_cast<std::size_t>(-1);
  ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
  return ok;
}

}  // namespace

TerminalOutput::~TerminalOutput() {
  if (converter_ != kNoConverter) ::iconv_close(converter_);
}

void TerminalOutput::decide() {
  // Set before the early returns, so that a decision for plain output is not made again.
  decided_ = true;
  const char* target = nullptr;
  if (encoding_ == OutputEncoding::kUtf8) {
    target = "UTF-8";
  } else if (encoding_ == OutputEncoding::kAuto && ::isatty(fd_) == 1) {
    // Only a terminal needs the locale; everything else never loads it.
    ::setlocale(LC_CTYPE, "");
    target = ::nl_langinfo(CODESET);
    if (is_big5_already(target)) target = nullptr;
  }
  if (target == nullptr) return;
  converter_ = ::iconv_open(target, kSource);
  if (converter_ == kNoConverter) return;
  if (!holds_chinese(converter_)) {
    ::iconv_close(converter_);
    // Without this, sink() would hand out a closed converter and the destructor would close it
    // twice.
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
    // Where the target cannot hold U+FFFD, the "?" of size 1 stays. For UTF-8, 5 of the 8 bytes
    // are left, so the size is 3.
    if (::iconv(from_utf8, &in, &in_left, &to, &out_left) != static_cast<std::size_t>(-1)) {
      replacement_size_ = sizeof replacement_ - out_left;
    }
    ::iconv_close(from_utf8);
  }
}

bool TerminalOutput::write(const char* data, std::size_t size) {
  char* in = const_cast<char*>(data);  // iconv's interface; the text is only read
  std::size_t in_left = size;
  char* to = out_;
  std::size_t out_left = kOutBytes;
  auto hand_on = [&] {
    const bool ok = raw_.write(out_, kOutBytes - out_left);
    to = out_;
    out_left = kOutBytes;
    return ok;
  };
  while (in_left > 0) {
    // iconv moves all four positions even when it stops early, so the next round goes on from
    // there.
    if (::iconv(converter_, &in, &in_left, &to, &out_left) != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      if (!hand_on()) return false;
      continue;
    }
    // EILSEQ or EINVAL: a character that cannot be shown at `in`.
    if (out_left < replacement_size_ && !hand_on()) return false;
    std::memcpy(to, replacement_, replacement_size_);
    to += replacement_size_;
    out_left -= replacement_size_;
    const std::size_t skip =
        big5_character_length(reinterpret_cast<const unsigned char*>(in), in_left);
    in += skip;
    in_left -= skip;
    ::iconv(converter_, nullptr, nullptr, nullptr, nullptr);
  }
  // An untouched buffer means there is nothing left to hand on.
  return out_left == kOutBytes || hand_on();
}

}  // namespace orglist
