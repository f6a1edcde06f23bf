#include "encoding/conversion_record.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "encoding/text_mode.h"

namespace orglist {
namespace {

using text_mode::kEndOfFile;
using text_mode::kLf;

// How many LFs the `size` bytes at `bytes` hold. Each stretch of 240 bytes is
// counted in one byte, which cannot overflow, so that the compiler can count
// many bytes at once.
std::size_t count_line_ends(const unsigned char* bytes, std::size_t size) {
  constexpr std::size_t kStretch = 240;
  std::size_t lines = 0;
  std::size_t i = 0;
  for (; i + kStretch <= size; i += kStretch) {
    unsigned char here = 0;
    for (std::size_t k = 0; k < kStretch; ++k) here += bytes[i + k] == kLf;
    lines += here;
  }
  for (; i < size; ++i) lines += bytes[i] == kLf;
  return lines;
}

}  // namespace

void ConversionRecord::begin_read() {
  if (read_places_ > 0 || mapped_) {
    const std::size_t words = (served_ + kWordBits - 1) / kWordBits;
    std::fill_n(line_ends_.begin(), words, 0);
    std::fill_n(places_.begin(), words, 0);
  }
  mapped_ = false;
  read_line_ = line_;
  read_column_ = column_;
  served_ = 0;
  read_places_ = 0;
  read_first_kept_ = std::min(count_, kKept);
}

void ConversionRecord::note(std::size_t offset, Unconvertible::Why why, char32_t code,
                            const unsigned char* bytes, std::size_t size) {
  if (past_end_) return;
  if (!in_run_) {
    places_[offset / kWordBits] |= std::uint64_t{1} << (offset % kWordBits);
    ++read_places_;
  }
  if (count_ < kKept) {
    Unconvertible& place = kept_[count_];
    place.why = why;
    place.line = 0;  // told once the read is over
    place.column = static_cast<long>(offset);
    place.code = code;
    place.size = static_cast<std::uint8_t>(std::min(size, place.bytes.size()));
    std::memcpy(place.bytes.data(), bytes, place.size);
  }
  ++count_;
}

void ConversionRecord::end_read(const unsigned char* served, std::size_t size) {
  served_ = size;
  if (read_places_ > 0) {
    map_read(served, size);
    return;
  }
  // The quick way, for the reads that served no place: most of them.
  if (!past_end_ && std::memchr(served, kEndOfFile, size) != nullptr) past_end_ = true;
  const std::size_t lines = count_line_ends(served, size);
  if (lines == 0) {
    column_ += static_cast<long>(size);
    return;
  }
  line_ += static_cast<long>(lines);
  std::size_t last = size;
  while (served[last - 1] != kLf) --last;
  column_ = static_cast<long>(size - last);
}

void ConversionRecord::begin_run() {
  in_run_ = true;
  run_first_kept_ = std::min(count_, kKept);
}

void ConversionRecord::end_run(long line, long column) {
  in_run_ = false;
  for (std::size_t i = run_first_kept_; i < std::min(count_, kKept); ++i) {
    kept_[i].line = line;
    kept_[i].column += column + 1;
  }
}

// Maps a read that served places: its LFs, and where each kept place stands.
// Places after a 0x1A are taken back.
void ConversionRecord::map_read(const unsigned char* served, std::size_t size) {
  mapped_ = true;
  std::size_t next_kept = read_first_kept_;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char byte = served[i];
    const std::uint64_t bit = std::uint64_t{1} << (i % kWordBits);
    if (byte == kLf) {
      line_ends_[i / kWordBits] |= bit;
      ++line_;
      column_ = 0;
      continue;
    }
    ++column_;
    if ((places_[i / kWordBits] & bit) != 0) {
      if (past_end_) {
        places_[i / kWordBits] &= ~bit;
        --read_places_;
        --count_;
      } else if (next_kept < kKept && next_kept < count_ &&
                 kept_[next_kept].column == static_cast<long>(i)) {
        kept_[next_kept].line = line_;
        kept_[next_kept].column = column_;
        ++next_kept;
      }
    }
    if (byte == kEndOfFile) past_end_ = true;
  }
}

UnconvertibleRead ConversionRecord::through(std::int64_t line, std::int64_t column) const {
  std::size_t unread = 0;
  if (read_places_ > 0) {
    // Where the first byte not taken stands among those the last read served.
    std::size_t from = 0;
    if (line == read_line_) {
      from = column > read_column_ ? static_cast<std::size_t>(column - read_column_) : 0;
    } else if (line > read_line_) {
      from = served_;
      std::int64_t lines = line - read_line_;
      for (std::size_t word = 0; word * kWordBits < served_; ++word) {
        std::uint64_t ends = line_ends_[word];
        const auto here = static_cast<std::int64_t>(std::popcount(ends));
        if (here < lines) {
          lines -= here;
          continue;
        }
        // The LF that ends the line before `line` is in this word.
        while (--lines > 0) ends &= ends - 1;
        const std::size_t lf = word * kWordBits + static_cast<std::size_t>(std::countr_zero(ends));
        from = lf + 1 + static_cast<std::size_t>(column);
        break;
      }
    }
    from = std::min(from, served_);
    for (std::size_t at = from; at < served_;) {
      // The bits from `at` to the end of its word, or to served_.
      const std::size_t word = at / kWordBits;
      const std::size_t end = std::min(served_, (word + 1) * kWordBits);
      std::uint64_t bits = places_[word] >> (at % kWordBits);
      const std::size_t width = end - at;
      if (width < kWordBits) bits &= (std::uint64_t{1} << width) - 1;
      unread += static_cast<std::size_t>(std::popcount(bits));
      at = end;
    }
  }
  const std::span<const Unconvertible> all = kept();
  std::size_t kept_read = 0;
  while (kept_read < all.size() &&
         (all[kept_read].line < line ||
          (all[kept_read].line == line && all[kept_read].column <= column))) {
    ++kept_read;
  }
  return {all.first(kept_read), count_ - unread};
}

QuestionMarkOrigin ConversionRecord::origin_of_question_mark(std::int64_t line,
                                                             std::int64_t column) const {
  for (const Unconvertible& place : kept()) {
    if (place.line == line && place.column == column) return QuestionMarkOrigin::kConversion;
  }
  if (count_ <= kKept) return QuestionMarkOrigin::kFile;
  const Unconvertible& last = kept_[kKept - 1];
  const bool before_last = line < last.line || (line == last.line && column < last.column);
  return before_last ? QuestionMarkOrigin::kFile : QuestionMarkOrigin::kUnknown;
}

}  // namespace orglist
