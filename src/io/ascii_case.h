// Names matched as the command line and the environment give them: in any
// case of the ASCII letters, and nothing else folded.
#ifndef ORGLIST_IO_ASCII_CASE_H_
#define ORGLIST_IO_ASCII_CASE_H_

#include <cstddef>
#include <string_view>

namespace orglist {

constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `a` and `b` are the same but for the case of ASCII letters.
constexpr bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace orglist

#endif  // ORGLIST_IO_ASCII_CASE_H_
