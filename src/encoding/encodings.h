// The encodings the command line can ask for: how the organisation file is
// read, and how the program's Big5 text reaches a standard stream.
#ifndef ORGLIST_ENCODING_ENCODINGS_H_
#define ORGLIST_ENCODING_ENCODINGS_H_

namespace orglist {

enum class InputEncoding {
  kBig5,   // Big5 (code page 950), read byte for byte as it always was
  kUtf8,   // UTF-8, with or without a byte order mark
  kUtf16,  // UTF-16, little- or big-endian as its byte order mark says
  kAuto,   // whichever of these the file's mark or text shows
};

// What a file turned out to be saved in: what the reading of it converts
// from, what a check says of it and what a fix writes again.
enum class FoundEncoding {
  kBig5,  // passed as it is
  kUtf8,
  kUtf8WithMark,
  kUtf16Le,
  kUtf16Be,
};

constexpr bool is_utf8(FoundEncoding e) {
  return e == FoundEncoding::kUtf8 || e == FoundEncoding::kUtf8WithMark;
}
constexpr bool is_utf16(FoundEncoding e) {
  return e == FoundEncoding::kUtf16Le || e == FoundEncoding::kUtf16Be;
}

// How the program's Big5 text reaches a standard stream, as the command
// line asked: the one rule that every platform follows, decided once at
// start for each stream.
enum class OutputEncoding {
  kAuto,  // what the stream shows: converted for a terminal or console; else
          // the listing in Big5, messages in the locale's character set
  kBig5,  // the bytes as they are, wherever they go
  kUtf8,  // converted to UTF-8, wherever they go
};

// What a standard stream carries. Standard output in a listing run carries
// the listing: its lines, the line for a file that cannot be opened and the
// prompt, whose Big5 bytes callers and files rely on. Every other run's
// standard output, and standard error always, carry messages to a person:
// the help, the version, command-line errors, the check's report, hints.
enum class StreamText {
  kListing,
  kMessages,
  kData,  // a format's own UTF-8: its bytes as they are, but on a terminal or
          // console, where it is shown as the text it holds
};

// What a stream's text becomes.
enum class OutputTarget {
  kBig5,      // the bytes as they are
  kUtf8,      // UTF-8
  kTerminal,  // what the terminal or console shows (its locale's character set, a
              // console's UTF-16); the bytes as they are where that cannot show Chinese
  kLocale,    // the character set of the user's locale (on Windows, the console's
              // output code page, or the ANSI code page where there is no console);
              // the bytes as they are where that cannot hold Chinese
};

// Away from a terminal or console, the listing stays Big5, as it always was,
// and messages follow the locale, as every other program's text does there.
constexpr OutputTarget output_target(OutputEncoding asked, bool is_terminal, StreamText text) {
  if (text == StreamText::kData) {
    return is_terminal && asked == OutputEncoding::kAuto ? OutputTarget::kTerminal
                                                         : OutputTarget::kBig5;
  }
  switch (asked) {
    case OutputEncoding::kBig5:
      return OutputTarget::kBig5;
    case OutputEncoding::kUtf8:
      return OutputTarget::kUtf8;
    case OutputEncoding::kAuto:
      break;
  }
  if (is_terminal) return OutputTarget::kTerminal;
  return text == StreamText::kMessages ? OutputTarget::kLocale : OutputTarget::kBig5;
}

}  // namespace orglist

#endif  // ORGLIST_ENCODING_ENCODINGS_H_
