#include "organisation/organisation_reader.h"

#include <cstring>
#include <utility>

namespace orglist {
OrganisationReader::OrganisationReader(ByteSource* source)
    : block_(std::make_unique_for_overwrite<unsigned char[]>(1 + kBlockBytes + kNameReadableBytes)),
      failed_(source == nullptr),
      text_(source, block_.get() + 1, kBlockBytes) {
  block_[0] = 0;  // before the block, read by TextReader::take_lines_in_place
}

OrganisationReader::OrganisationReader(std::unique_ptr<ByteSource> file)
    : OrganisationReader(file.get()) {
  owned_file_ = std::move(file);
}

Name OrganisationReader::read_name_on() {
  last_.stored = 0;
  if (!is_good()) {
    failed_ = true;
    return {name_.data(), 0};
  }
  auto* out = reinterpret_cast<unsigned char*>(name_.data());
  std::size_t stored = 0;
  switch (text_.read_line(out, kMaxNameBytes, stored)) {
    case TextReader::LineStop::kLineEnd:
      ++last_.line;
      last_.column = 0;
      last_.stop = ReadStop::kLineEnd;
      break;
    case TextReader::LineStop::kFull:
      failed_ = true;  // the 50th byte and the rest of the line stay unread
      last_.column += static_cast<std::int64_t>(stored);
      last_.stop = ReadStop::kTooLong;
      break;
    case TextReader::LineStop::kEnd:
      end_of_data_ = true;
      last_.column += static_cast<std::int64_t>(stored);
      last_.stop = ReadStop::kEndOfData;
      if (stored == 0) failed_ = true;  // not a single byte, not even a LF
      break;
  }
  last_.stored = stored;
  const void* nul = std::memchr(out, '\0', stored);
  const std::size_t visible =
      nul != nullptr ? static_cast<const unsigned char*>(nul) - out : stored;
  return {name_.data(), visible};
}

void OrganisationReader::read_count(Count& count) {
  if (!is_good()) {
    failed_ = true;
    return;
  }
  CountScanner digits;
  int c = text_.peek();
  while (c != TextReader::kEnd && digits.take(count_char(c))) {
    consume_byte(c);
    c = text_.peek();
  }
  last_.stop = ReadStop::kLineEnd;
  if (c == TextReader::kEnd) {
    end_of_data_ = true;
    last_.stop = ReadStop::kEndOfData;
    // The digits ran into the end of the data itself, so a read error that
    // ended it was met while they were read, and the number may be cut
    // short. An error behind a non-digit (even a lone CR) is met later.
    if (text_.read_failed() && digits.any_digits()) {
      failed_ = true;
      last_.stop = ReadStop::kReadError;
      return;
    }
  }
  if (!digits.any_digits()) {
    failed_ = true;
    if (c != TextReader::kEnd) last_.stop = ReadStop::kNoNumber;
    return;
  }
  if (!digits.in_range()) {
    failed_ = true;
    last_.stop = ReadStop::kOutOfRange;
    return;
  }
  count = digits.value();
}

}  // namespace orglist
