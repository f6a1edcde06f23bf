#include "output/text_output.h"

#include "encoding/big5.h"
#include "encoding/cp950.h"
#include "encoding/digits.h"
#include "encoding/utf8.h"
#include "output/shown_text.h"

namespace orglist {
namespace {

// The longest front of the `size` bytes at `data` that holds whole
// characters and fits in `room`. A character is never split between two
// writes, so that a sink that converts always gets whole ones.
std::size_t whole_characters(const char* data, std::size_t size, std::size_t room, TextKind kind) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  if (kind == TextKind::kBig5) {
    std::size_t fits = 0;
    while (fits < size) {
      const std::size_t length = big5_character_length(bytes + fits, size - fits);
      // With one byte of room and a pair next, this stops at 0 and the caller has to make room
      // first.
      if (fits + length > room) break;
      fits += length;
    }
    return fits;
  }
  // Native text is cut as UTF-8 is, which is harmless for any other
  // character set, as its bytes are written as they are.
  return utf8_front(bytes, size, room);
}

}  // namespace

void TextOutput::write(std::string_view text) {
  while (!text.empty()) {
    // A plain byte search is enough, because the second byte of a Big5 pair is never 0x0A.
    const std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos) {
      put(text.data(), text.size(), TextKind::kBig5);
      return;
    }
    put(text.data(), lf, TextKind::kBig5);
    end_line();
    text.remove_prefix(lf + 1);
  }
}

void TextOutput::write_utf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t ascii_from = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    write(text.substr(ascii_from, i - ascii_from));
    const CharacterShape shape = utf8_character_at(bytes + i, text.size() - i);
    char32_t code = 0;
    if (shape.size > 1) {
      // The mask drops the length bits of the first byte, and each later byte adds six bits. E5 AD
      // A6 has size 3, so the mask is 0x0F and the parts 5, 2D and 26 make U+5B66.
      code = bytes[i] & (0xFF >> (shape.size + 1));
      for (std::size_t k = 1; k < shape.size; ++k) code = code << 6 | (bytes[i + k] & 0x3F);
    }
    const std::uint16_t pair = cp950::pair_for(code);
    if (pair != 0) {
      // High byte first, as Big5 is written: the pair 0xB54C goes out as B5 4C.
      const char big5[2] = {static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF)};
      put(big5, 2, TextKind::kBig5);
    } else {
      put("?", 1, TextKind::kBig5);
    }
    i += shape.size;
    ascii_from = i;
  }
  write(text.substr(ascii_from));
}

void TextOutput::write_number(std::int64_t number) {
  char digits[kMaxDecimalChars];
  char* const end = digits + sizeof digits;
  // The digits are laid against the end of the array, so the text runs from the returned start up
  // to end.
  const char* start = write_decimal(number, end);
  put(start, static_cast<std::size_t>(end - start), TextKind::kBig5);
}

void TextOutput::put_data(const char* data, std::size_t size) {
  put(data, size, TextKind::kBig5);
  if (!converts_big5_ || size == 0) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  std::size_t last = 0;  // where the last character starts
  // The walk has to begin at the front: a second byte can have the value of a lead byte. In B1 D2
  // the last byte looks like a lead, but last is 0 and the run stays open.
  for (std::size_t at = 0; at < size; at += big5_character_length(bytes + at, size - at)) {
    last = at;
  }
  if (last + 1 == size && is_big5_lead(bytes[last])) end_run();
}

void TextOutput::write_shown(std::string_view bytes, TextKind kind) {
  const auto* text = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  // Native text in a character set other than UTF-8 is read with the Big5 rules below.
  const bool utf8 = kind == TextKind::kNative && native_utf8_;
  const auto put_plain = [&](std::size_t from, std::size_t to) {
    if (kind == TextKind::kBig5) {
      // put_data() matters here because a spelled-out character may follow at once, and a lone
      // lead byte must not swallow its backslash.
      put_data(bytes.data() + from, to - from);
    } else {
      put(bytes.data() + from, to - from, kind);
    }
  };
  std::size_t plain_from = 0;
  std::size_t i = 0;
  while (i < size) {
    const CharacterShape shape =
        utf8 ? utf8_character_at(text + i, size - i) : big5_character_at(text + i, size - i);
    // Tested before control, which is set for these characters as well; the other way round they
    // would be spelled byte by byte and not as "U+202E".
    if (shape.bidi != 0) {
      put_plain(plain_from, i);
      char spelled[6];
      spell_code(shape.bidi, spelled);
      put(spelled, sizeof spelled, kind);
      plain_from = i + shape.size;
    } else if (shape.control) {
      put_plain(plain_from, i);
      // A control character of two bytes is spelled in full: C2 9B in UTF-8 becomes "\xC2\x9B".
      for (std::size_t k = 0; k < shape.size; ++k) {
        char spelled[4];
        spell_byte(text[i + k], spelled);
        put(spelled, sizeof spelled, kind);
      }
      plain_from = i + shape.size;
    }
    i += shape.size;
  }
  // Writes what follows the last spelled-out character, or the whole text when there was none.
  put_plain(plain_from, size);
}

DirectWrite TextOutput::line_writer() {
  flush();
  // Once a write has failed, nothing more reaches the sink.
  if (failed_) {
    return {[](void*, const char*, std::size_t) -> std::ptrdiff_t { return -1; },
            [](void*, const char*, std::size_t, std::ptrdiff_t) { return false; }, nullptr};
  }
  if (const DirectWrite direct = sink_.direct_write(); direct.write_some != nullptr) return direct;
  return {[](void* self, const char* data, std::size_t size) -> std::ptrdiff_t {
            auto& out = *static_cast<TextOutput*>(self);
            if (out.failed_) return -1;
            const TextRun run{data, size, TextKind::kBig5};
            out.failed_ = !out.sink_.write(&run, 1);
            return out.failed_ ? -1 : static_cast<std::ptrdiff_t>(size);
          },
          [](void*, const char*, std::size_t, std::ptrdiff_t) { return false; }, this};
}

void TextOutput::end_run() {
  if (used_ == run_start_) return;
  if (closed_ + 1 == kMaxRuns) {
    flush();
  } else {
    close_run();
  }
}

void TextOutput::put_in_pieces(const char* data, std::size_t size, TextKind kind) {
  if (size == 0) return;
  if (kind != kind_) {
    end_run();
    kind_ = kind;
  }
  while (size > 0) {
    const std::size_t n = whole_characters(data, size, kBufferBytes - used_, kind);
    // The next character is longer than the space left. The loop relies on flush() to free the
    // buffer, even after a failed write, or it would never end.
    if (n == 0) {
      flush();
      continue;
    }
    std::memcpy(buffer_ + used_, data, n);
    used_ += n;
    data += n;
    size -= n;
  }
}

}  // namespace orglist
