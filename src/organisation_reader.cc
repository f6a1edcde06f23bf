#include "organisation_reader.h"

namespace orglist {
namespace {

bool is_count_space(int c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

OrganisationReader::OrganisationReader(ByteSource* source, Platform* owner)
    : source_(source),
      owner_(owner),
      failed_(source == nullptr),
      text_(source, buffer_, sizeof buffer_) {}

OrganisationReader::~OrganisationReader() {
  if (owner_ != nullptr && source_ != nullptr) owner_->close_file(source_);
}

void OrganisationReader::read_name(NameBuffer& name) {
  name[0] = '\0';
  if (!is_good()) {
    failed_ = true;
    return;
  }
  auto* out = reinterpret_cast<unsigned char*>(name.data());
  std::size_t stored = 0;
  bool consumed = false;
  for (;;) {
    const std::size_t run = text_.take_plain(out + stored, kMaxNameBytes - stored);
    stored += run;
    consumed = consumed || run > 0;
    const int c = text_.peek();
    if (c == TextReader::kEnd) {
      end_of_data_ = true;
      break;
    }
    if (c == '\n') {
      text_.advance();
      consumed = true;
      break;
    }
    if (stored == kMaxNameBytes) {
      failed_ = true;  // the 50th byte and the rest of the line stay unread
      break;
    }
    out[stored++] = static_cast<unsigned char>(c);
    text_.advance();
    consumed = true;
  }
  out[stored] = '\0';
  if (!consumed) failed_ = true;
}

void OrganisationReader::read_count(Count& count) {
  if (!is_good()) {
    failed_ = true;
    return;
  }
  int c = text_.peek();
  while (c != TextReader::kEnd && is_count_space(c)) {
    text_.advance();
    c = text_.peek();
  }
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    text_.advance();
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
    text_.advance();
    c = text_.peek();
  }
  if (c == TextReader::kEnd) {
    end_of_data_ = true;
    if (text_.read_failed() && any_digit) {
      failed_ = true;
      return;
    }
  }
  if (!any_digit || magnitude > (negative ? kLimit : kLimit - 1)) {
    failed_ = true;
    return;
  }
  count = static_cast<Count>(negative ? -magnitude : magnitude);
}

void OrganisationReader::skip_rest_of_line() {
  NameBuffer scratch;
  read_name(scratch);
}

OrganisationReader open_organisation_file(Platform& platform) {
  return OrganisationReader(platform.open_file_for_update(kOrganisationFileName), &platform);
}

}  // namespace orglist
