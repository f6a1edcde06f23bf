#include "check/encoding_messages.h"

#include <string>

#include "encoding/digits.h"
#include "encoding/utf8.h"
#include "output/shown_text.h"

namespace orglist {
namespace {

std::string spelled(const unsigned char* bytes, std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    char four[4];
    spell_byte(bytes[i], four);
    text.append(four, 4);
  }
  return text;
}

// "U+8D44": the code of a character, at least four hexadecimal digits.
std::string code_name(char32_t code) {
  char digits[8];
  int n = 0;
  for (char32_t c = code; n < 4 || c != 0; c >>= 4) digits[n++] = kHexDigits[c & 15];
  std::string name = "U+";
  while (n > 0) name += digits[--n];
  return name;
}

std::string utf8_of(char32_t code) {
  char bytes[4];
  return std::string(bytes, encode_utf8(code, bytes));
}

// A Chinese character (a CJK unified or compatibility ideograph): one that
// Big5 lacks is most likely simplified.
bool is_han(char32_t code) {
  return (code >= 0x3400 && code <= 0x4DBF) || (code >= 0x4E00 && code <= 0x9FFF) ||
         (code >= 0xF900 && code <= 0xFAFF) || (code >= 0x20000 && code <= 0x3FFFF);
}

// A character that Big5 lacks, quoted as itself where the output can show
// it, and by its code always: a report written in Big5 cannot hold it.
void write_lacking_character(TextOutput& out, const Messages& m, const Finding& f) {
  const std::string code = code_name(f.code);
  // A character that would reorder the rest of the line is named only.
  const bool shown = out.carries_unicode() && f.code >= 0xA0 && !is_bidi_format(f.code);
  if (shown) {
    // TRANSLATORS: %1$s is the character itself; %2$s is its code, such as
    // U+8D44.
    Messages::write(out,
                    m.tr("the character \"%1$s\" (%2$s) at column %3$d is not in Big5 (code page"
                         " 950)"),
                    {MessageArg::native(utf8_of(f.code)), MessageArg::text(code), f.column});
  } else {
    // TRANSLATORS: %1$s is the code of the character, such as U+8D44.
    Messages::write(out, m.tr("the character %1$s at column %2$d is not in Big5 (code page 950)"),
                    {MessageArg::text(code), f.column});
  }
  if (is_han(f.code)) {
    out.write_utf8(m.tr("; it may be a simplified character, which Big5 does not have"));
  }
  out.write_utf8(m.tr("; the listing shows \"?\" in its place"));
}

}  // namespace

bool write_encoding_text(TextOutput& out, const Messages& m, const Finding& f) {
  switch (f.kind) {
    case FindingKind::kByteOrderMark:
      out.write_utf8(
          m.tr("the file starts with a UTF-8 byte order mark: it is UTF-8, not Big5 (code page"
               " 950). Read it with --input-encoding=utf-8, or save it as Big5"));
      return true;
    case FindingKind::kUtf8Text:
      out.write_utf8(
          m.tr("the line is UTF-8 text, not Big5 (code page 950), and the file likely all is."
               " Read it with --input-encoding=utf-8, or save it as Big5"));
      return true;
    case FindingKind::kUtf8TextAgain:
      out.write_utf8(m.tr("the line is UTF-8 text, not Big5 (code page 950)"));
      return true;
    case FindingKind::kNotBig5:
      Messages::write(out, m.tr("byte %1$s at column %2$d is not Big5 (code page 950) text"),
                      {MessageArg::text(spelled(f.bytes, 1)), f.column});
      if (f.lone_lead) out.write_utf8(m.tr(": a first byte without its second"));
      return true;
    case FindingKind::kUnmappedPair:
      Messages::write(out,
                      m.tr("bytes %1$s at column %2$d are not a character of Big5 (code page"
                           " 950); on a terminal the listing shows them as a replacement"
                           " character"),
                      {MessageArg::text(spelled(f.bytes, 2)), f.column});
      return true;
    case FindingKind::kLackingCharacter:
      write_lacking_character(out, m, f);
      return true;
    case FindingKind::kMalformedInput:
      Messages::write(out,
                      m.tr("bytes %1$s at column %2$d are not text of the encoding the file is"
                           " read in; the listing shows \"?\" in their place"),
                      {MessageArg::text(spelled(f.bytes, f.bytes_size)), f.column});
      return true;
    case FindingKind::kStrayUtf8Mark:
      out.write_utf8(
          m.tr("a UTF-8 byte order mark stands before Big5 text; it was left out. Remove it"));
      return true;
    default:
      return false;
  }
}

}  // namespace orglist
