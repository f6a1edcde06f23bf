#include "organisation_reader.h"

#include <cstdlib>

namespace orglist {
namespace {

bool is_count_space(int c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

unsigned char OrganisationReader::block_[kBlockBytes];
bool OrganisationReader::block_in_use_ = false;

OrganisationReader::OrganisationReader(ByteSource* source)
    : failed_(source == nullptr), text_(source, block_, kBlockBytes) {
  // Two readers at once would share the block.
  if (block_in_use_) std::abort();
  block_in_use_ = true;
}

OrganisationReader::OrganisationReader(std::unique_ptr<ByteSource> file)
    : OrganisationReader(file.get()) {
  owned_file_ = std::move(file);
}

OrganisationReader::~OrganisationReader() { block_in_use_ = false; }

void OrganisationReader::read_name(NameBuffer& name) {
  name[0] = '\0';
  last_name_size_ = 0;
  if (!is_good()) {
    failed_ = true;
    last_stop_ = ReadStop::kNotGood;
    return;
  }
  auto* out = reinterpret_cast<unsigned char*>(name.data());
  std::size_t stored = 0;
  switch (text_.read_line(out, kMaxNameBytes, stored)) {
    case TextReader::LineStop::kLineEnd:
      ++line_;
      last_stop_ = ReadStop::kLineEnd;
      break;
    case TextReader::LineStop::kFull:
      failed_ = true;  // the 50th byte and the rest of the line stay unread
      last_stop_ = ReadStop::kTooLong;
      break;
    case TextReader::LineStop::kEnd:
      end_of_data_ = true;
      last_stop_ = ReadStop::kEndOfData;
      if (stored == 0) failed_ = true;  // not a single byte, not even a LF
      break;
  }
  out[stored] = '\0';
  last_name_size_ = stored;
}

void OrganisationReader::read_count(Count& count) {
  if (!is_good()) {
    failed_ = true;
    last_stop_ = ReadStop::kNotGood;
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
  last_stop_ = ReadStop::kLineEnd;
  if (c == TextReader::kEnd) {
    end_of_data_ = true;
    last_stop_ = ReadStop::kEndOfData;
    // The digits ran into the end of the data itself, so a read error that
    // ended it was met while they were read, and the number may be cut
    // short. An error behind a non-digit (even a lone CR) is met later.
    if (text_.read_failed() && any_digit) {
      failed_ = true;
      last_stop_ = ReadStop::kReadError;
      return;
    }
  }
  if (!any_digit) {
    failed_ = true;
    if (c != TextReader::kEnd) last_stop_ = ReadStop::kNoNumber;
    return;
  }
  if (magnitude > (negative ? kLimit : kLimit - 1)) {
    failed_ = true;
    last_stop_ = ReadStop::kOutOfRange;
    return;
  }
  count = static_cast<Count>(negative ? -magnitude : magnitude);
}

void OrganisationReader::skip_rest_of_line() {
  NameBuffer scratch;
  read_name(scratch);
}

long OrganisationReader::read_rest_for_report(unsigned char* out, std::size_t capacity) {
  if (text_.peek() == TextReader::kEnd) return -1;
  unsigned char beyond[4096];  // where the bytes past `capacity` go
  long length = 0;
  for (;;) {
    const bool into_out = static_cast<std::size_t>(length) < capacity;
    std::size_t taken = 0;
    const TextReader::LineStop stop = into_out
                                          ? text_.read_line(out + length, capacity - length, taken)
                                          : text_.read_line(beyond, sizeof beyond, taken);
    length += static_cast<long>(taken);
    if (stop == TextReader::LineStop::kLineEnd) ++line_;
    if (stop != TextReader::LineStop::kFull) return length;
  }
}

}  // namespace orglist
