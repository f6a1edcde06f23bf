// Whether text without a byte order mark is UTF-8 or Big5, as auto decides
// it (input_encoding.h): UTF-8 only when the text is valid UTF-8 and does not
// show itself Big5 (big5_character.h, shows_big5: valid Big5 but for the
// user-defined pairs that UTF-8 text falls on); after a UTF-8 mark, Big5
// only when the text is not valid UTF-8 and shows itself Big5.
//
// The text is looked at as both, each look from where it stopped, as more of
// it comes into view; each stops where a character runs past what is in
// view, where the text proves not to be its encoding, or once `enough` bytes
// of characters above ASCII have been judged. What it decides depends on the
// bytes alone, not on how they came into view.
#ifndef ORGLIST_ENCODING_ENCODING_DETECTOR_H_
#define ORGLIST_ENCODING_ENCODING_DETECTOR_H_

#include <cstddef>
#include <limits>

namespace orglist {

class EncodingDetector {
 public:
  enum class Verdict {
    kBig5,
    kUtf8,
    kBig5AfterStrayMark,  // a UTF-8 mark, and then Big5 text
  };

  static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

  // Starts afresh: on text after a UTF-8 mark or not, judging at most
  // `enough` bytes above ASCII of each encoding.
  void start(bool after_utf8_mark, std::size_t enough) {
    *this = EncodingDetector{};
    after_mark_ = after_utf8_mark;
    enough_ = enough;
  }

  // Looks at the `size` bytes in view, which start where the view started
  // (less what drop() took off) and may have grown since the last look.
  void look(const unsigned char* bytes, std::size_t size);

  // Whether what was looked at decides it whatever follows: the text cannot
  // be UTF-8 (after a mark: cannot be Big5).
  bool settled() const { return after_mark_ ? not_big5_ : not_utf8_; }

  // How many bytes of characters above ASCII have been judged, as far as both
  // encodings still in question got.
  std::size_t judged_above_ascii() const;

  // How many bytes at the front of the view both looks still going are done
  // with, at most `size`; drop() takes them off the view.
  std::size_t done_with(std::size_t size) const;
  void drop(std::size_t bytes);

  // Decides on what was looked at: the `size` bytes in view, which end the
  // data when `data_ends`.
  Verdict conclude(std::size_t size, bool data_ends) const;

 private:
  bool still_looking_utf8() const { return !not_utf8_ && utf8_above_ascii_ < enough_; }
  bool still_looking_big5() const { return !not_big5_ && big5_above_ascii_ < enough_; }

  bool after_mark_ = false;
  std::size_t enough_ = kNoLimit;
  // How far into the view each look got, and the bytes of characters above
  // ASCII each found right.
  std::size_t utf8_seen_ = 0;
  std::size_t big5_seen_ = 0;
  std::size_t utf8_above_ascii_ = 0;
  std::size_t big5_above_ascii_ = 0;
  bool not_utf8_ = false;
  bool not_big5_ = false;
};

}  // namespace orglist

#endif  // ORGLIST_ENCODING_ENCODING_DETECTOR_H_
