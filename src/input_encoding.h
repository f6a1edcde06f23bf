// The organisation file as Big5, whatever it was saved in.
//
// The file's rules (the 49-byte names, the counts, CR LF, 0x1A) are Big5
// rules, so a file saved as UTF-8 or UTF-16 is converted to Big5 before any
// of them applies: the reader then sees exactly the bytes that the same file
// saved as Big5 would hold, and a name's 49 bytes are Big5 bytes.
//
// ConvertingSource is a ByteSource in front of the file's own. It converts
// each block as it arrives, so a file fed a line at a time is listed a line
// at a time; its memory is fixed (one 64 KiB block and a bounded record of
// what it could not convert) whatever the file's size, and a read allocates
// nothing.
//
// - A character below 0x80 passes as itself, so CR LF, LF and 0x1A keep their
//   meaning.
// - A character that code page 950 lacks becomes `?` (0x3F), and so does
//   malformed input: a byte or sequence that is not UTF-8, a UTF-16
//   surrogate without its partner, a UTF-16 file that ends inside a unit.
//   Each is recorded with its place in the Big5 text; nothing after a 0x1A
//   is recorded, as the data ends there for every reader.
// - A byte order mark at the start is dropped.
// - A character split between two reads of the file is carried over to the
//   next one. A failed read is passed on as a failed read once everything
//   before it has been served; a character cut short by it is dropped, as the
//   file did not end there.
//
// How the encoding is chosen:
// - big5: the bytes pass as they are (wrap_input() puts nothing in front).
// - utf-8: UTF-8, with or without a mark.
// - utf-16: UTF-16 with a mark, FF FE little-endian or FE FF big-endian;
//   without one, little-endian, as Windows writes it.
// - auto: a mark is the file's word (EF BB BF UTF-8, FF FE UTF-16 LE, FE FF
//   UTF-16 BE), with one exception below. Without a mark, the file is UTF-8
//   only when its text is valid UTF-8 and not valid Big5 (where every byte
//   from 0x80 up starts a pair that code page 950 maps); otherwise it is Big5
//   and passes as it is.
//   Where it decides: text below 0x80 reads the same either way and is served
//   as it comes, so a file whose first lines are ASCII is still listed a line
//   at a time. The first read that brings a byte of 0x80 or above decides,
//   on the bytes from that byte to the end of what has been read (or to a
//   0x1A): at once when they cannot be UTF-8 (after a UTF-8 mark, once they
//   also end between two Big5 characters), or when they end between two
//   characters both as UTF-8 and as Big5. Otherwise, and only then, it reads
//   on until one of these holds, the data ends, or 64 KiB are in view. A line
//   that arrives whole therefore decides on itself, and a pipe fed a line at
//   a time is never kept waiting; but a short first line above ASCII, seen
//   alone, is less sure to tell UTF-8 from Big5 than a whole file would be.
//   The exception: a UTF-8 mark followed by text that is not valid UTF-8 but
//   is valid Big5 is a stray mark in front of a Big5 file. The file is then
//   Big5, the mark is dropped, and stray_utf8_mark() says so.
#ifndef ORGLIST_INPUT_ENCODING_H_
#define ORGLIST_INPUT_ENCODING_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "byte_stream.h"
#include "organisation_file.h"

namespace orglist {

// What the file turned out to be. Final once a byte above ASCII has been
// served or the data has ended; until then, auto says kBig5.
enum class FoundEncoding {
  kBig5,
  kUtf8,
  kUtf8WithMark,
  kUtf16Le,
  kUtf16Be,
};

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

class ConvertingSource final : public ByteSource {
 public:
  // How many unconvertible places are kept; the rest are only counted.
  static constexpr std::size_t kKeptUnconvertible = 50;

  // Reads `raw`, which stays owned by the caller, as `encoding` says.
  ConvertingSource(ByteSource& raw, InputEncoding encoding);

  // Reads `raw` (not null) as `encoding` says and closes it when destroyed.
  ConvertingSource(std::unique_ptr<ByteSource> raw, InputEncoding encoding);

  ConvertingSource(const ConvertingSource&) = delete;
  ConvertingSource& operator=(const ConvertingSource&) = delete;

  // Serves the Big5 text under ByteSource's contract. Reads the raw source
  // only while no byte is ready to serve, so it never waits for more of the
  // file than the caller needs.
  std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) override;

  // Converted bytes cannot be put back into the file: give_back() is false.
  bool is_interactive() const override { return raw_->is_interactive(); }
  bool is_device() const override { return raw_->is_device(); }

  FoundEncoding found() const { return found_; }

  // Whether a UTF-8 mark stood before Big5 text, and was dropped (auto only).
  bool stray_utf8_mark() const { return stray_utf8_mark_; }

  // The first kKeptUnconvertible places, in the order of the text.
  std::span<const Unconvertible> unconvertible() const {
    return {unconvertible_.data(),
            unconvertible_count_ < kKeptUnconvertible ? unconvertible_count_ : kKeptUnconvertible};
  }

  // How many places there were in all, those not kept included.
  std::size_t unconvertible_count() const { return unconvertible_count_; }

 private:
  enum class Phase { kMark, kDetect, kConvert };
  enum class Mode { kPass, kUtf8, kUtf16Le, kUtf16Be };

  static constexpr std::size_t kBlockBytes = 64 * 1024;

  bool ended() const { return raw_end_ || raw_failed_; }
  void fill();
  bool take_mark();
  std::size_t detect(unsigned char* out, std::size_t capacity);
  void decide(Mode mode, FoundEncoding found);
  std::size_t convert(unsigned char* out, std::size_t capacity);
  void put_byte(unsigned char* out, std::size_t& at, unsigned char byte);
  void track(unsigned char byte);
  void note(Unconvertible::Why why, char32_t code, const unsigned char* bytes, std::size_t size);

  std::unique_ptr<ByteSource> owned_;
  ByteSource* raw_;
  InputEncoding requested_;
  Phase phase_;
  Mode mode_ = Mode::kPass;
  FoundEncoding found_ = FoundEncoding::kBig5;
  bool stray_utf8_mark_ = false;

  // Raw bytes read but not yet served: [pos_, len_).
  std::array<unsigned char, kBlockBytes> block_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool raw_end_ = false;
  bool raw_failed_ = false;

  // The second byte of a pair that the last read had no room for.
  unsigned char held_ = 0;
  bool holding_ = false;

  // Auto without a mark, or after a UTF-8 mark: the bytes from the first one
  // above ASCII are looked at as UTF-8 and as Big5, each up to where its
  // next character starts, until they decide.
  bool utf8_mark_ = false;
  bool looking_ = false;
  std::size_t utf8_seen_ = 0;
  std::size_t big5_seen_ = 0;
  bool not_utf8_ = false;
  bool not_big5_ = false;

  // Where the next byte served stands in the Big5 text.
  long line_ = 1;
  long column_ = 0;
  bool past_end_ = false;  // a 0x1A has been served

  std::array<Unconvertible, kKeptUnconvertible> unconvertible_{};
  std::size_t unconvertible_count_ = 0;
};

// What the organisation reader reads for a file opened as `file`: the file
// itself for InputEncoding::kBig5 (nothing in front, so the listing reads as
// fast as ever), otherwise a ConvertingSource that owns it. A null file stays
// null.
struct WrappedInput {
  std::unique_ptr<ByteSource> source;
  // The ConvertingSource inside `source`, to ask what it found; null when
  // there is none. Valid as long as whoever takes `source` keeps it.
  const ConvertingSource* converter;
};
WrappedInput wrap_input(std::unique_ptr<ByteSource> file, InputEncoding encoding);

}  // namespace orglist

#endif  // ORGLIST_INPUT_ENCODING_H_
