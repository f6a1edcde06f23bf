// The bytes that text mode gives a meaning, the same for every reader of
// text: the organisation file (text_reader.h) and the pause's line of
// standard input (pause.h). A CR LF pair reads as a single LF, any other CR
// is an ordinary byte, and a byte 0x1A ends the data.
#ifndef ORGLIST_ENCODING_TEXT_MODE_H_
#define ORGLIST_ENCODING_TEXT_MODE_H_

namespace orglist::text_mode {

inline constexpr unsigned char kCr = 0x0D;
inline constexpr unsigned char kLf = 0x0A;
inline constexpr unsigned char kEndOfFile = 0x1A;

// Whether `c`, with `next` after it, is a CR LF pair, which reads as one LF.
constexpr bool is_cr_lf(int c, int next) { return c == kCr && next == kLf; }

}  // namespace orglist::text_mode

#endif  // ORGLIST_ENCODING_TEXT_MODE_H_
