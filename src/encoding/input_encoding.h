// The organisation file as Big5, whatever it was saved in.
//
// The file's rules (the 49-byte names, the counts, CR LF, 0x1A) are Big5
// rules, so a file saved as UTF-8 or UTF-16 is converted to Big5 before any
// of them applies: the reader then sees exactly the bytes that the same file
// saved as Big5 would hold, and a name's 49 bytes are Big5 bytes.
//
// ConvertingSource is a ByteSource in front of the file's own. It converts
// each block as it arrives and serves at most 64 KiB a read; its memory is
// fixed (one 64 KiB block and a bounded record of what it could not convert,
// conversion_record.h) whatever the file's size, and a read allocates
// nothing. What auto decides is judged by encoding_detector.h.
//
// - A character below 0x80 passes as itself, so CR LF, LF and 0x1A keep their
//   meaning.
// - A character that code page 950 lacks becomes `?` (0x3F), and so does
//   malformed input: a byte or sequence that is not UTF-8, a UTF-16
//   surrogate without its partner, a UTF-16 file that ends inside a unit.
//   Each is recorded with its place in the Big5 text (conversion_record.h),
//   so that a check can report what the listing read, and tell such a `?`
//   from one the file holds.
// - A byte order mark at the start is dropped.
// - A character split between two reads of the file is carried over to the
//   next one. A failed read is passed on as a failed read once everything
//   before it has been served; a character cut short by it is dropped, as the
//   file did not end there.
//
// How the encoding is chosen:
// - big5: the bytes pass as they are (organisation_input.h puts nothing in
//   front).
// - utf-8: UTF-8, with or without a mark.
// - utf-16: UTF-16 with a mark, FF FE little-endian or FE FF big-endian;
//   without one, little-endian, as Windows writes it.
// - auto, what a run does unless told: a mark is the file's word (EF BB BF
//   UTF-8, FF FE UTF-16 LE, FE FF UTF-16 BE), but for a stray mark below.
//   Without one, the file is UTF-8 only when its text is valid UTF-8 and not
//   valid Big5, as encoding_detector.h judges it; otherwise it is Big5 and
//   passes as it is. Text below 0x80 reads the same either way, so it is
//   served as it comes, however much of it there is, and a file whose first
//   lines are ASCII is still listed a line at a time; the decision is made
//   at the first byte above ASCII, on what follows it: from that byte on it
//   waits, unless the text settles it, until 64 KiB from that byte have
//   arrived or the data has ended (at the end of the file, a 0x1A or a
//   failed read). The rule is the same for a file and a pipe, and what it
//   decides depends on the bytes alone, not on how reads split them, so the
//   listing, the check and the formats always find the same encoding.
//   A UTF-8 mark followed by text that is not valid UTF-8 but is valid Big5
//   is a stray mark in front of a Big5 file: the file is Big5, the mark is
//   dropped, and stray_utf8_mark() says so.
#ifndef ORGLIST_ENCODING_INPUT_ENCODING_H_
#define ORGLIST_ENCODING_INPUT_ENCODING_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "encoding/big5_conversion.h"
#include "encoding/conversion_record.h"
#include "encoding/encoding_detector.h"
#include "encoding/encodings.h"
#include "io/byte_stream.h"

namespace orglist {

class ConvertingSource final : public ByteSource {
 public:
  // How many unconvertible places are kept; the rest are only counted.
  static constexpr std::size_t kKeptUnconvertible = ConversionRecord::kKept;

  // Reads `raw`, which stays owned by the caller, as `encoding` says.
  ConvertingSource(ByteSource& raw, InputEncoding encoding);

  // Reads `raw` (not null) as `encoding` says and closes it when destroyed.
  ConvertingSource(std::unique_ptr<ByteSource> raw, InputEncoding encoding);

  ConvertingSource(const ConvertingSource&) = delete;
  ConvertingSource& operator=(const ConvertingSource&) = delete;

  // Serves the Big5 text under ByteSource's contract, at most 64 KiB a read.
  // Once the encoding is known, reads the raw source only while no byte is
  // ready to serve, so it never waits for more of the file than the caller
  // needs.
  std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) override;

  // Converted bytes cannot be put back into the file: give_back() is false.
  bool is_interactive() const override { return raw_->is_interactive(); }
  bool is_device() const override { return raw_->is_device(); }
  bool is_regular_file() const override { return raw_->is_regular_file(); }

  // For a reader that finds its way in the text as it stands, as the bytes
  // it looks for are ASCII in every encoding but UTF-16, and converts only
  // what it keeps (csv_rows.h): from the first read on, text found to be
  // UTF-8 is served as it stands, unconverted() says so, and convert_run()
  // converts it, a run at a time; other text is served as before. Nothing
  // served unconverted is recorded but by convert_run().
  void serve_unconverted() { unconverted_utf8_ = true; }
  bool unconverted() const { return unconverted_utf8_ && is_utf8(found_); }

  // Converts UTF-8 served unconverted, bytes [pos, len) of `in`, as much of
  // it as `to` holds, as convert_to_big5 does (big5_conversion.h). The run
  // holds no LF, and stands on line `line` of the Big5 text (counted by LF,
  // from 1), `column` bytes of it before `to.out`: its places are recorded
  // there.
  void convert_run(const TextCursor& in, const Big5Out& to, long line, long column) {
    record_.begin_run();
    convert_to_big5(found_, in, to, record_);
    record_.end_run(line, column);
  }

  // What the file turned out to be. Final once a byte above ASCII has been
  // served or the data has ended; until then, auto says kBig5.
  FoundEncoding found() const { return found_; }

  // Whether a UTF-8 mark stood before Big5 text, and was dropped (auto only).
  bool stray_utf8_mark() const { return stray_utf8_mark_; }

  // The first kKeptUnconvertible places, in the order of the text.
  std::span<const Unconvertible> unconvertible() const { return record_.kept(); }

  // How many places there were in all, those not kept included.
  std::size_t unconvertible_count() const { return record_.count(); }

  // The places before where a reader stopped (ConversionRecord::through);
  // exact for a text reader (text_reader.h), which reads only when it has
  // nothing left.
  UnconvertibleRead unconvertible_through(std::int64_t line, std::int64_t column) const {
    return record_.through(line, column);
  }

  // Where the `?` served at `column` (from 1) of line `line` came from.
  QuestionMarkOrigin origin_of_question_mark(std::int64_t line, std::int64_t column) const {
    return record_.origin_of_question_mark(line, column);
  }

 private:
  enum class Phase { kMark, kDetect, kConvert };

  static constexpr std::size_t kBlockBytes = 64 * 1024;

  bool ended() const { return raw_end_ || raw_failed_; }
  // The file's bytes go to the caller as they are.
  bool passes_as_is() const { return found_ == FoundEncoding::kBig5 || unconverted(); }
  std::ptrdiff_t serve(const unsigned char* buffer, std::size_t size);
  void fill();
  bool take_mark();
  std::size_t detect(unsigned char* out, std::size_t capacity);
  std::size_t look_in_block(bool& data_ends);
  void conclude(std::size_t size, bool data_ends);
  void decide(FoundEncoding found);
  void convert(unsigned char* out, std::size_t& at, std::size_t capacity);

  std::unique_ptr<ByteSource> owned_;
  ByteSource* raw_;
  InputEncoding requested_;
  Phase phase_;
  FoundEncoding found_ = FoundEncoding::kBig5;
  bool stray_utf8_mark_ = false;
  bool unconverted_utf8_ = false;

  // Raw bytes read but not yet served: [pos_, len_).
  std::array<unsigned char, kBlockBytes> block_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool raw_end_ = false;
  bool raw_failed_ = false;

  // The second byte of a pair that the last read had no room for.
  HeldByte held_;

  // Auto without a mark, or after a UTF-8 mark: the bytes in view (from the
  // block's pos_) are judged until they decide, at the end of the block at
  // the latest.
  bool utf8_mark_ = false;
  bool looking_ = false;
  bool eof_byte_served_ = false;  // a 0x1A, which ends the data, went out before deciding
  EncodingDetector detector_;

  ConversionRecord record_;
};

}  // namespace orglist

#endif  // ORGLIST_ENCODING_INPUT_ENCODING_H_
