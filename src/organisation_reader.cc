#include "organisation_reader.h"

#include <utility>

namespace orglist {
namespace {

bool is_count_space(int c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

OrganisationReader::OrganisationReader(ByteSource* source)
    : block_(std::make_unique_for_overwrite<unsigned char[]>(kBlockBytes)),
      failed_(source == nullptr),
      text_(source, block_.get(), kBlockBytes) {}

OrganisationReader::OrganisationReader(std::unique_ptr<ByteSource> file)
    : OrganisationReader(file.get()) {
  owned_file_ = std::move(file);
}

void OrganisationReader::read_name(NameBuffer& name) {
  name[0] = '\0';
  last_.stored = 0;
  if (!is_good()) {
    failed_ = true;
    return;
  }
  auto* out = reinterpret_cast<unsigned char*>(name.data());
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
  out[stored] = '\0';
  last_.stored = stored;
}

void OrganisationReader::read_count(Count& count) {
  if (!is_good()) {
    failed_ = true;
    return;
  }
  int c = text_.peek();
  while (c != TextReader::kEnd && is_count_space(c)) {
    consume_byte(c);
    c = text_.peek();
  }
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    consume_byte(c);
    c = text_.peek();
  }
  // The magnitude saturates just past the largest one allowed, so any number
  // of digits is checked without overflow.
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;  // 2147483648
  std::int64_t magnitude = 0;
  bool any_digit = false;
  while (c != TextReader::kEnd && is_digit(c)) {
    any_digit = true;
    if (magnitude <= kLimit) magnitude = magnitude * 10 + (c - '0');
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
    if (text_.read_failed() && any_digit) {
      failed_ = true;
      last_.stop = ReadStop::kReadError;
      return;
    }
  }
  if (!any_digit) {
    failed_ = true;
    if (c != TextReader::kEnd) last_.stop = ReadStop::kNoNumber;
    return;
  }
  if (magnitude > (negative ? kLimit : kLimit - 1)) {
    failed_ = true;
    last_.stop = ReadStop::kOutOfRange;
    return;
  }
  count = static_cast<Count>(negative ? -magnitude : magnitude);
}

}  // namespace orglist
