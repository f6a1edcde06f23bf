#include "encoding/encoding_detector.h"

#include <algorithm>

#include "encoding/big5_character.h"
#include "encoding/utf8.h"

namespace orglist {

void EncodingDetector::look(const unsigned char* bytes, std::size_t size) {
  while (still_looking_utf8() && utf8_seen_ < size) {
    const unsigned char lead = bytes[utf8_seen_];
    if (lead < 0x80) {
      ++utf8_seen_;
      continue;
    }
    // Most of Chinese: a lead byte E1-EC, which asks no more of its two
    // continuation bytes than that they are such, as decode_utf8 holds.
    if (lead >= 0xE1 && lead <= 0xEC && size - utf8_seen_ >= 3 &&
        (bytes[utf8_seen_ + 1] & 0xC0) == 0x80 && (bytes[utf8_seen_ + 2] & 0xC0) == 0x80) {
      utf8_seen_ += 3;
      utf8_above_ascii_ += 3;
      continue;
    }
    const Decoded d = decode_utf8(bytes + utf8_seen_, size - utf8_seen_);
    if (d.status == Decoded::Status::kShort) break;
    if (d.status == Decoded::Status::kMalformed) {
      not_utf8_ = true;
    } else {
      utf8_seen_ += d.size;
      utf8_above_ascii_ += d.size;
    }
  }
  // Text that cannot be UTF-8 is Big5 whatever it holds, unless a UTF-8 mark
  // stands before it: only then does it matter whether it is valid Big5.
  if (settled()) return;
  while (still_looking_big5() && big5_seen_ < size) {
    if (bytes[big5_seen_] < 0x80) {
      ++big5_seen_;
      continue;
    }
    const Big5Character c = big5_character(bytes + big5_seen_, size - big5_seen_);
    if (c.kind == Big5Kind::kShort) break;
    if (!shows_big5(bytes + big5_seen_, c.kind)) {
      not_big5_ = true;
    } else {
      big5_seen_ += c.size;
      big5_above_ascii_ += c.size;
    }
  }
}

std::size_t EncodingDetector::judged_above_ascii() const {
  std::size_t judged = kNoLimit;
  if (!not_utf8_) judged = utf8_above_ascii_;
  if (!not_big5_) judged = std::min(judged, big5_above_ascii_);
  return judged;
}

std::size_t EncodingDetector::done_with(std::size_t size) const {
  std::size_t done = size;
  if (still_looking_utf8()) done = std::min(done, utf8_seen_);
  if (still_looking_big5()) done = std::min(done, big5_seen_);
  return done;
}

void EncodingDetector::drop(std::size_t bytes) {
  utf8_seen_ -= std::min(utf8_seen_, bytes);
  big5_seen_ -= std::min(big5_seen_, bytes);
}

EncodingDetector::Verdict EncodingDetector::conclude(std::size_t size, bool data_ends) const {
  // A look that judged enough stopped before the end of what is in view; one
  // cut off by the end of the data met a character cut short, which is
  // malformed, while one cut off by what could be looked at may yet be whole.
  const bool utf8_cut = still_looking_utf8() && utf8_seen_ < size;
  const bool big5_cut = still_looking_big5() && big5_seen_ < size;
  const bool utf8 = !not_utf8_ && !(data_ends && utf8_cut);
  const bool big5 = !not_big5_ && !(data_ends && big5_cut);
  if (after_mark_) return !utf8 && big5 ? Verdict::kBig5AfterStrayMark : Verdict::kUtf8;
  return utf8 && !big5 ? Verdict::kUtf8 : Verdict::kBig5;
}

}  // namespace orglist
