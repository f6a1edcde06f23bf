// What a ConvertingSource (input_encoding.h) could not convert: each place
// where the Big5 text it serves holds a `?` that the file did not, with its
// line and column in that text, and how many stand before where a reader
// stopped.
//
// Its memory is fixed whatever the file's size: the first places kept, a
// count of the rest, and a map of the last read served (which of its bytes
// are LFs and which are places), made only for a read that served a place.
// A read that served none costs a count of its LFs, and a look for a 0x1A.
#ifndef ORGLIST_ENCODING_CONVERSION_RECORD_H_
#define ORGLIST_ENCODING_CONVERSION_RECORD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace orglist {

// One place where the Big5 text holds a `?` that the file did not.
struct Unconvertible {
  enum class Why {
    kLacking,    // a character that code page 950 lacks
    kMalformed,  // bytes that are not the encoding the file was read in
  };
  Why why;
  long line;    // counted by LF in the Big5 text, from 1
  long column;  // of the `?` in its line, in Big5 bytes, from 1
  // kLacking: the character. kMalformed: a UTF-16 surrogate without its
  // partner, or 0 when there is no unit to name.
  char32_t code;
  // The bytes as they stand in the file, up to 4 of them: a character
  // (UTF-16 units in the file's order), or the malformed bytes, one UTF-8
  // sequence as far as it went right.
  std::array<unsigned char, 4> bytes;
  std::uint8_t size;
};

// The places that stand before where a reader of the Big5 text stopped.
struct UnconvertibleRead {
  std::span<const Unconvertible> kept;  // those of them that are kept
  std::size_t count = 0;                // how many, those not kept included
};

// Where a `?` of the Big5 text came from.
enum class QuestionMarkOrigin {
  kFile,        // the file holds it
  kConversion,  // it stands for a place
  kUnknown,     // more places stand before it than are kept
};

class ConversionRecord {
 public:
  // How many places are kept; the rest are only counted.
  static constexpr std::size_t kKept = 50;

  // Before a read serves anything.
  void begin_read();

  // A place `offset` bytes into what the read serves, before the `?` for it
  // is put there. Nothing after a 0x1A is recorded: the data ends there.
  void note(std::size_t offset, Unconvertible::Why why, char32_t code, const unsigned char* bytes,
            std::size_t size);

  // After a read has served the `size` bytes at `served`, places included.
  void end_read(const unsigned char* served, std::size_t size);

  // A run of text converted apart from any read, by a reader that knows
  // where it stands (ConvertingSource::convert_run): begin_run() before it,
  // note() for its places at their offsets from where the run's `?`s are
  // counted, and end_run() after it with the line that holds the run, which
  // holds no LF, and the bytes of that line before that point.
  void begin_run();
  void end_run(long line, long column);

  // The first kKept places, in the order of the text.
  std::span<const Unconvertible> kept() const {
    return {kept_.data(), count_ < kKept ? count_ : kKept};
  }

  // How many places there were in all, those not kept included.
  std::size_t count() const { return count_; }

  // The places before `column` bytes into line `line` of the Big5 text.
  // Exact when a reader stopped there having taken every byte served before
  // the last read but a CR. Places served after that point are left out.
  UnconvertibleRead through(std::int64_t line, std::int64_t column) const;

  // Where the `?` at `column` (from 1) of line `line`, served already, came
  // from.
  QuestionMarkOrigin origin_of_question_mark(std::int64_t line, std::int64_t column) const;

 private:
  static constexpr std::size_t kReadBytes = 64 * 1024;  // the most a read serves
  static constexpr std::size_t kWordBits = 64;
  using Bits = std::array<std::uint64_t, kReadBytes / kWordBits>;

  void map_read(const unsigned char* served, std::size_t size);

  std::array<Unconvertible, kKept> kept_{};
  std::size_t count_ = 0;

  // Where the next byte served stands in the Big5 text.
  long line_ = 1;
  long column_ = 0;
  bool past_end_ = false;  // a 0x1A has been served
  bool in_run_ = false;    // between begin_run() and end_run()
  std::size_t run_first_kept_ = 0;

  // The last read: where its first byte stood, how many bytes it served, how
  // many places among them and which of the kept places came with it; and,
  // where it served a place, which of its bytes were LFs and which places.
  long read_line_ = 1;
  long read_column_ = 0;
  std::size_t served_ = 0;
  std::size_t read_places_ = 0;
  std::size_t read_first_kept_ = 0;
  bool mapped_ = false;
  Bits line_ends_{};
  Bits places_{};
};

}  // namespace orglist

#endif  // ORGLIST_ENCODING_CONVERSION_RECORD_H_
