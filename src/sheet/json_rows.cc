/*
 * Reads an organisation out of JSON text byte by byte, building no tree, and hands over one row a
 * call. next() is a state machine: state_ keeps the place between calls, while school_ and
 * college_ carry the names that later rows repeat. The parsing helpers return false through
 * fail(), which notes the place and what was due in problem_; next() looks there first, so it
 * gives no more rows after a failure.
 */
#include "sheet/json_rows.h"

#include <cstring>

#include "encoding/cp950.h"
#include "encoding/text_mode.h"

namespace orglist {
namespace {

int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The character `code` in Big5: itself below 0x80, its pair, or ?.
void add_character(SheetCell& cell, char32_t code) {
  if (code < 0x80) {
    cell.add(static_cast<unsigned char>(code));
    return;
  }
  const std::uint16_t pair = cp950::pair_for(code);
  if (pair == 0) {
    // A converter sees only the ASCII of an escape, so this flag is the one sign that ? replaced a
    // character.
    cell.add('?');
    cell.lacking = true;
    return;
  }
  cell.add(static_cast<unsigned char>(pair >> 8));
  cell.add(static_cast<unsigned char>(pair & 0xFF));
}

}  // namespace

int JsonRows::get() {
  const int c = peek();
  if (c == kEnd) return c;
  text_.take();
  if (c == text_mode::kLf) {
    ++line_;
    column_ = 1;
  } else {
    ++column_;
  }
  return c;
}

// Leaves line_ and column_ on the token's first byte, which next() and key() rely on for the
// places they keep. A second call moves nothing.
int JsonRows::next_token() {
  for (int c = peek();; c = peek()) {
    if (c != ' ' && c != '\t' && c != text_mode::kCr && c != text_mode::kLf) return c;
    get();
  }
}

// Keeps the first problem only. A read that broke off looks like text that ends early, so text_ is
// asked which it was. `expected` is kept as a pointer, so it must outlive the reader: callers pass
// literals.
bool JsonRows::fail(const char* expected) {
  if (!problem_.ok()) return false;
  problem_.fault = text_.failed() ? SheetFault::kUnreadable : SheetFault::kNotJson;
  problem_.row = line_;
  problem_.line_column = column_;
  problem_.expected = expected;
  return false;
}

bool JsonRows::expect(char c, const char* what) {
  if (next_token() != c) return fail(what);
  get();
  return true;
}

// string() would blame the byte where it stopped, so a failure is noted anew at the key's start:
// for {"nmae": that is column 2, with "name" due. text_ is not set back with line_ and column_, so
// nothing may be read after a failure.
bool JsonRows::key(const char* name) {
  SheetCell read;
  next_token();
  const std::int64_t line = line_;
  const std::int64_t column = column_;
  if (next_token() != '"' || !string(read, name) ||
      read.text() != std::string_view(name, std::strlen(name))) {
    problem_ = {};
    line_ = line;
    column_ = column;
    return fail(name);
  }
  return expect(':', "\":\"");
}

bool JsonRows::string(SheetCell& cell, const char* what) {
  cell.clear();
  if (next_token() != '"') return fail(what);
  get();
  for (;;) {
    int c = get();
    if (c == kEnd || c < 0x20) return fail("\"\\\"\"");
    if (c == '"') return true;
    // The second byte of a Big5 pair may be a backslash, and is no escape.
    if (c >= 0x81 && c <= 0xFE && peek() >= 0x40) {
      // The pair 0xA5 0x5C goes in whole; taken singly, 0x5C would start an escape. A byte below
      // 0x40 is no second byte, so the closing quote (0x22) still ends the string after a stray
      // lead byte.
      cell.add(static_cast<unsigned char>(c));
      cell.add(static_cast<unsigned char>(get()));
      continue;
    }
    if (c != '\\') {
      cell.add(static_cast<unsigned char>(c));
      continue;
    }
    c = get();
    switch (c) {
      case '"':
      case '\\':
      case '/':
        cell.add(static_cast<unsigned char>(c));
        break;
      case 'b':
        cell.add('\b');
        break;
      case 'f':
        cell.add('\f');
        break;
      case 'n':
        cell.add('\n');
        break;
      case 'r':
        cell.add('\r');
        break;
      case 't':
        cell.add('\t');
        break;
      case 'u': {
        char32_t code = 0;
        for (int i = 0; i < 4; ++i) {
          const int v = hex_value(get());
          if (v < 0) return fail("\\uXXXX");
          code = code << 4 | static_cast<char32_t>(v);
        }
        // A pair of surrogates stands for one character past U+FFFF.
        if (code >= 0xD800 && code <= 0xDBFF && peek() == '\\') {
          get();
          if (get() != 'u') return fail("\\uXXXX");
          char32_t low = 0;
          for (int i = 0; i < 4; ++i) {
            const int v = hex_value(get());
            if (v < 0) return fail("\\uXXXX");
            low = low << 4 | static_cast<char32_t>(v);
          }
          code = low >= 0xDC00 && low <= 0xDFFF ? 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00)
                                                : 0xFFFD;
        }
        add_character(cell, code);
        break;
      }
      default:
        return fail("\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u");
    }
  }
}

// Must run before next() sets any_department_ for this row: while that is false, the row is the
// first of its college.
void JsonRows::make_row(SheetRow& row, bool with_department) {
  row.cells[0] = school_;
  row.cells[1] = college_;
  row.cells[2].clear();
  if (with_department) row.cells[2] = department_;
  row.row = with_department ? department_row_ : college_row_;
  row.new_college = !any_department_;
}

bool JsonRows::next(SheetRow& row) {
  for (;;) {
    if (!problem_.ok()) return false;
    switch (state_) {
      case State::kStart:
        if (!expect('{', "{") || !key("school")) return false;
        next_token();
        // Until a college is read this is the school's line, which the row of a school without
        // colleges reports.
        college_row_ = line_;
        if (!string(school_, "\"school\"") || !expect(',', ",") || !key("colleges") ||
            !expect('[', "[")) {
          return false;
        }
        state_ = State::kColleges;
        if (next_token() == ']') {
          get();
          if (!expect('}', "}")) return false;
          state_ = State::kEnd;
          row.cells[0] = school_;
          row.cells[1].clear();
          row.cells[2].clear();
          row.row = college_row_;
          row.new_college = false;
          return true;
        }
        continue;
      case State::kColleges:
        if (!expect('{', "{") || !key("name")) return false;
        next_token();
        college_row_ = line_;
        if (!string(college_, "\"name\"") || !expect(',', ",") || !key("departments") ||
            !expect('[', "[")) {
          return false;
        }
        any_college_ = true;
        any_department_ = false;
        state_ = State::kDepartments;
        continue;
      case State::kDepartments: {
        const int c = next_token();
        if (c == ']') {
          get();
          const bool none = !any_department_;
          if (!expect('}', "}")) return false;
          const int after = next_token();
          // A comma leads to kColleges, which insists on a {, so a comma after the last college is
          // refused there.
          if (after == ',') {
            get();
            state_ = State::kColleges;
          } else if (after == ']') {
            get();
            if (!expect('}', "}")) return false;
            state_ = State::kEnd;
          } else {
            return fail(", ]");
          }
          if (none) {
            make_row(row, false);
            return true;
          }
          continue;
        }
        if (any_department_ && !expect(',', ", ]")) return false;
        next_token();
        department_row_ = line_;
        if (!string(department_, "\"\"")) return false;
        make_row(row, true);
        any_department_ = true;
        return true;
      }
      case State::kEnd:
        if (next_token() != kEnd) return fail("the end");
        // A failed read also looks like the end, so it is asked for apart; fail() then notes it as
        // kUnreadable.
        if (text_.failed()) return fail("the end");
        return false;
    }
  }
}

}  // namespace orglist
