// The organisation file with the changes the check is certain of made to it
// (check/line_fixes.h), as the bytes that replace it: a ByteSource in front
// of the file's own, which changes a count's sign and digits, writes a count
// typed in full-width digits anew in 0-9, and leaves out a blank line with
// its line end, and passes every other byte as it stands.
//
// The lines the check names are lines of the text it read: counted by LF,
// in the file's own encoding, where a CR LF is one line end and a lone CR an
// ordinary byte. The file is read in that encoding's units (a byte, or a
// UTF-16 unit in the file's byte order), so the new digits are written in it
// and line ends, a byte order mark, names and notes, a last line without a
// line end and whatever follows a 0x1A pass untouched.
//
// A change that the file's bytes do not bear out (a count line without a
// number, a blank line that holds text, a line past the data) fails the
// read: nothing is guessed. Memory is fixed whatever the file's size, and
// whatever the number of changes: a list of them that is not complete is
// followed, once made, by the next, which a FixSupply finds in the file.
#ifndef ORGLIST_FIX_FIXED_SOURCE_H_
#define ORGLIST_FIX_FIXED_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check/line_fixes.h"
#include "encoding/input_encoding.h"
#include "io/byte_stream.h"
#include "organisation/count_syntax.h"

namespace orglist {

// Where the changes to make do not fit one list: the next ones.
class FixSupply {
 public:
  virtual ~FixSupply() = default;

  // Fills `into` with the changes after line `after`, in line order, as many
  // as fit, found in `raw`, which it reads from its start. False where they
  // cannot be found.
  virtual bool fixes_after(ByteSource& raw, std::int64_t after, LineFixes& into) = 0;
};

class FixedSource final : public ByteSource {
 public:
  // How a count that was changed read before, in ASCII: its sign and digits,
  // the first kMaxOldBytes of them.
  static constexpr std::size_t kMaxOldBytes = 23;
  struct OldCount {
    char text[kMaxOldBytes] = {};
    std::uint8_t size = 0;
    bool cut = false;  // more digits followed
  };

  // Reads `raw`, which stays the caller's and is read from where it stands,
  // as text in `encoding`, and makes `fixes` (kept by reference) in it. Where
  // `fixes` is not complete, `more` (which stays the caller's) gives the rest,
  // reading `raw` again; without it such a list does not fit the file.
  FixedSource(ByteSource& raw, FoundEncoding encoding, const LineFixes& fixes,
              FixSupply* more = nullptr);

  FixedSource(const FixedSource&) = delete;
  FixedSource& operator=(const FixedSource&) = delete;

  // The bytes of the fixed file. -1 when `raw` failed to read, or when a
  // change does not fit the file (mismatched() then says so).
  std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) override;

  // Reads `raw` again from its start, every change still to make.
  bool rewind() override;
  bool is_regular_file() const override { return raw_.is_regular_file(); }

  // Whether a change did not fit the file's bytes.
  bool mismatched() const { return state_ == State::kMismatch; }

  // Whether every change has been made, and nothing failed.
  bool all_made() const {
    return next_ == batch_.fixes().size() && batch_.complete() && state_ != State::kMismatch &&
           state_ != State::kFailed;
  }

  // The changes made so far: those of `fixes` and those `more` gave.
  std::size_t made() const { return made_before_ + next_; }
  // The line of the last change made; 0 before any.
  std::int64_t last_line_changed() const { return last_line_changed_; }

  // What the count of fixes[i] (of the list given, not those `more` gave)
  // read before it was changed; empty for the removal of a blank line, or a
  // change not made yet.
  std::string_view old_count(std::size_t i, bool& cut) const {
    cut = old_[i].cut;
    return {old_[i].text, old_[i].size};
  }

 private:
  enum class State : unsigned char {
    kPass,         // bytes go out as they are
    kInCount,      // on a count line, taking its blanks, sign and digits
    kInBlankLine,  // leaving out a blank line
    kRewriting,    // leaving out a count typed in full-width digits, its new one made
    kPastData,     // after a 0x1A: nothing more is text
    kDone,
    kMismatch,
    kFailed,  // `raw` could not be read
  };

  // A unit of the text: one byte, or one UTF-16 unit (two bytes; one, where
  // the file ends inside a unit).
  struct Unit {
    std::uint32_t value = 0;
    unsigned char bytes[2] = {};
    std::uint8_t size = 0;
  };

  static constexpr std::size_t kInBytes = 16 * 1024;
  static constexpr std::size_t kStagedBytes = 4096;
  // The most one unit can make: a new count of up to 21 characters in UTF-16,
  // and the unit after it.
  static constexpr std::size_t kMaxPerUnit = 72;

  CountChar count_char_at(const unsigned char* bytes, std::size_t size, std::uint32_t value) const;
  void rewrite(const Unit& unit);
  void reset();
  bool next_unit(Unit& unit);
  void step(const Unit& unit);
  void at_line_start();
  void finish();
  void emit(const Unit& unit);
  void emit_char(char c);
  void emit_new_count();
  void take_old(std::uint32_t value);
  void made_one();
  bool take_next_fixes();
  void mismatch() { state_ = State::kMismatch; }

  ByteSource& raw_;
  const LineFixes& fixes_;
  FixSupply* const more_;
  // The list being made: `fixes_`, then each that `more_` gives.
  LineFixes batch_;
  std::size_t made_before_ = 0;  // changes of the lists before it
  std::int64_t last_line_changed_ = 0;
  std::int64_t raw_taken_ = 0;  // bytes of `raw_` read, to come back to
  const int unit_size_;
  const bool big_endian_;
  const bool big5_;
  State state_ = State::kPass;
  bool ordered_ = true;  // the fixes stand in increasing line order
  std::int64_t line_ = 1;
  std::size_t next_ = 0;  // the next fix of batch_ to make
  bool blank_line_empty_ = true;
  // kInCount and kRewriting: the count as read so far.
  CountScanner count_;
  // kRewriting: the bytes of the character being gathered; the blanks after
  // the count, held until it is known whether text follows them.
  unsigned char char_[4] = {};
  std::size_t char_size_ = 0;
  unsigned char held_[64] = {};
  std::size_t held_size_ = 0;
  unsigned char tail_[64] = {};  // of them, those that are ASCII
  std::size_t tail_size_ = 0;

  unsigned char in_[kInBytes];
  std::size_t in_pos_ = 0;
  std::size_t in_len_ = 0;
  bool raw_ended_ = false;

  unsigned char staged_[kStagedBytes];
  std::size_t staged_pos_ = 0;
  std::size_t staged_len_ = 0;

  OldCount old_[LineFixes::kMaxFixes];
};

}  // namespace orglist

#endif  // ORGLIST_FIX_FIXED_SOURCE_H_
