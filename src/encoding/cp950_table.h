// Code page 950 as the program carries it: the layout of its tables.
// Made by tools/make_cp950_table.cc, which says how; do not edit.
#ifndef ORGLIST_ENCODING_CP950_TABLE_H_
#define ORGLIST_ENCODING_CP950_TABLE_H_

#include <cstddef>
#include <cstdint>

namespace orglist::cp950 {

// Pairs are held lead byte by lead byte, each lead byte's trail bytes in
// order: the low range, then the high range.
inline constexpr unsigned kFirstLead = 0x81;
inline constexpr unsigned kLastLead = 0xFE;
inline constexpr unsigned kLowTrailFirst = 0x40;
inline constexpr unsigned kLowTrailLast = 0x7E;
inline constexpr unsigned kHighTrailFirst = 0xA1;
inline constexpr unsigned kHighTrailLast = 0xFE;
inline constexpr std::size_t kTrailsPerLead = 157;
inline constexpr std::size_t kToUnicodeSize = 19782;
inline constexpr std::size_t kFromUnicodeSize = 19710;

// The place in kToUnicode of the pair `lead` `trail`, which must be of
// Big5 shape.
constexpr std::size_t pair_index(unsigned char lead, unsigned char trail) {
  const std::size_t column = trail <= kLowTrailLast
                                 ? trail - kLowTrailFirst
                                 : (kLowTrailLast - kLowTrailFirst + 1) + trail - kHighTrailFirst;
  return (lead - kFirstLead) * kTrailsPerLead + column;
}

struct Entry {
  std::uint16_t code;  // a character of the Basic Multilingual Plane
  std::uint16_t pair;  // its Big5 bytes, lead byte high
};

// The character of each pair, by pair_index; 0 where the pair stands for
// none.
extern const std::uint16_t kToUnicode[kToUnicodeSize];

// Each character that code page 950 holds, in order, and the pair it is
// written as.
extern const Entry kFromUnicode[kFromUnicodeSize];

}  // namespace orglist::cp950

#endif  // ORGLIST_ENCODING_CP950_TABLE_H_
