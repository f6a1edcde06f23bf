// Where text is written: standard output or standard error, as the platform
// set it up at start. The core hands over runs of two kinds of text and never
// converts anything itself; each platform decides once, by one rule
// (output_target() in encoding/encodings.h), what a run becomes on its stream.
#ifndef ORGLIST_IO_TEXT_SINK_H_
#define ORGLIST_IO_TEXT_SINK_H_

#include <cstddef>

namespace orglist {

enum class TextKind : unsigned char {
  kBig5,    // the program's own texts and the file's data: Big5 (code page 950)
  kNative,  // bytes the system gave, such as a file name: its own character set
};

struct TextRun {
  const char* data;
  std::size_t size;
  TextKind kind;
};

// A way to hand bytes straight to the system, in two steps so that a write
// that takes everything, as almost every write does, costs one call:
// `write_some(target, data, size)` writes some of the `size` (> 0) bytes and
// returns how many, or -1 when it failed; where that is not `size`,
// `finish(target, data, size, result)` writes the rest, or says why it could
// not, and returns whether all were written in the end.
struct DirectWrite {
  std::ptrdiff_t (*write_some)(void* target, const char* data, std::size_t size) = nullptr;
  bool (*finish)(void* target, const char* data, std::size_t size, std::ptrdiff_t result) = nullptr;
  void* target = nullptr;
};

class TextSink {
 public:
  virtual ~TextSink() = default;

  // Whether a person sees this stream (a terminal or console), so that a
  // control character of the data must be shown rather than act.
  virtual bool is_terminal() const { return false; }

  // Whether native text is UTF-8 on this stream.
  virtual bool native_is_utf8() const { return false; }

  // Whether the stream's text is Unicode (UTF-8, or a console's UTF-16), so
  // that UTF-8 handed over as a native run shows as the characters it holds,
  // any of them, as Big5 never could.
  virtual bool carries_unicode() const { return false; }

  // Whether Big5 runs are converted on their way out, so that a lead byte
  // that ends a run must not be read with the byte after it.
  virtual bool converts_big5() const { return false; }

  // Writes the runs in order, each converted as the stream needs, in one
  // write to the system where the converted text fits the sink's buffer.
  // Never splits a character: a caller hands over whole characters only, and
  // each run is read on its own, so that a Big5 lead byte that ends a run is
  // a character by itself, never paired with the first byte of the next run.
  // Returns false if not all of it could be written; how much got out is
  // then unknown.
  virtual bool write(const TextRun* runs, std::size_t count) = 0;

  // Where the stream passes Big5 as it is and nothing stands between it
  // and the system: the way to write to it directly, which a loop that
  // writes a line at a time asks for once. None elsewhere.
  virtual DirectWrite direct_write() { return {}; }
};

}  // namespace orglist

#endif  // ORGLIST_IO_TEXT_SINK_H_
