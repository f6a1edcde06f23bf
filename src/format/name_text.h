// A name of the organisation file as text: its Big5 bytes read with the
// program's code page 950 (cp950.h), one character at a time, for the
// formats to write as UTF-8. A pair of the user-defined area is its private
// use character, as Windows has it; a pair that is not mapped, a lead byte
// left alone (by the 49-byte cut, say) and a byte that is not Big5 are each
// one U+FFFD.
#ifndef ORGLIST_FORMAT_NAME_TEXT_H_
#define ORGLIST_FORMAT_NAME_TEXT_H_

#include <cstddef>
#include <cstring>
#include <string_view>

#include "encoding/cp950.h"
#include "encoding/utf8.h"
#include "organisation/organisation_reader.h"

namespace orglist {

// A name kept beyond the walk's next step: the bytes the listing shows,
// then a NUL.
inline void keep_name(Name name, NameBuffer& kept) {
  std::memcpy(kept.data(), name.data, name.size);
  kept[name.size] = '\0';
}

// A kept name as the listing shows it.
inline std::string_view name_bytes(const NameBuffer& name) {
  return {name.data(), std::strlen(name.data())};
}

// Calls `each(code)` for each character of the Big5 `bytes`, in order.
template <typename Each>
void for_each_character(std::string_view bytes, Each&& each) {
  const auto* text = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const cp950::Character d = cp950::decode(text + at, bytes.size() - at);
    each(static_cast<char32_t>(d.code));
    at += d.size;
  }
}

// A control character, which a terminal would act on and a chart cannot
// show: C0 but TAB, DEL and C1, as shown_text.h has them. Read from Big5,
// each stands for the one byte of the same value.
constexpr bool is_control_character(char32_t code) {
  return (code < 0x20 && code != 0x09) || (code >= 0x7F && code <= 0x9F);
}

}  // namespace orglist

#endif  // ORGLIST_FORMAT_NAME_TEXT_H_
