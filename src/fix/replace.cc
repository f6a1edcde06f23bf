#include "fix/replace.h"

#include <cstddef>

namespace orglist {
namespace {

constexpr std::size_t kCopyBytes = 16 * 1024;

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// How much of the name a UTF-8 character starting with `lead` takes.
std::size_t units_of(char lead, bool in_utf16_units) {
  // Four bytes in UTF-8 are a pair of surrogates in UTF-16.
  return in_utf16_units && static_cast<unsigned char>(lead) >= 0xF0 ? 2 : 1;
}

// The first free backup name, kept: `kept` set to it, or why there is none.
ReplaceResult keep_backup(ReplaceSteps& steps, std::string& kept) {
  for (int i = 0; i < kMaxBackups; ++i) {
    std::string suffix = ".orig";
    if (i > 0) suffix.append(".").append(std::to_string(i));
    const std::string name = backup_name(steps.path(), suffix, steps.name_limit());
    bool taken = false;
    ReplaceResult made = steps.keep_as(name, taken);
    if (taken) continue;
    if (made.ok()) kept = name;
    return made;
  }
  return ReplaceResult::failed(ReplaceFailure::kNoBackupName);
}

}  // namespace

std::string backup_name(std::string_view path, std::string_view suffix, NameLimit limit) {
  const std::size_t slash = path.find_last_of(limit.separators);
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  std::size_t used = suffix.size();
  std::size_t end = start;  // of the whole characters that fit
  for (std::size_t at = start; at < path.size(); ++at) {
    if (is_continuation(path[at])) continue;
    used += limit.in_utf16_units ? units_of(path[at], true) : 1;
    std::size_t after = at + 1;
    while (after < path.size() && is_continuation(path[after])) ++after;
    if (!limit.in_utf16_units) used += after - at - 1;
    if (used > limit.most) break;
    end = after;
  }
  std::string name(path.substr(0, end));
  name.append(suffix);
  return name;
}

ReplaceResult replace_content(ReplaceSteps* steps, ByteSource& content) {
  if (steps == nullptr) return ReplaceResult::failed(ReplaceFailure::kNotRegularFile);
  if (ReplaceResult allowed = steps->check_allowed(); !allowed.ok()) return allowed;
  if (ReplaceResult made = steps->make_new_file(); !made.ok()) return made;
  unsigned char buffer[kCopyBytes];
  for (;;) {
    const std::ptrdiff_t n = content.read(buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) return ReplaceResult::failed(ReplaceFailure::kContentUnreadable);
    ReplaceResult written = steps->write_new_file(buffer, static_cast<std::size_t>(n));
    if (!written.ok()) return written;
  }
  if (ReplaceResult complete = steps->complete_new_file(); !complete.ok()) return complete;
  if (!steps->unchanged(false)) return ReplaceResult::failed(ReplaceFailure::kChanged);
  std::string backup;
  if (ReplaceResult kept = keep_backup(*steps, backup); !kept.ok()) return kept;
  // Once more, right before the new file takes its place: what was written
  // while the backup was made would be in the backup alone.
  if (!steps->unchanged(true)) {
    steps->forget_kept(backup);
    return ReplaceResult::failed(ReplaceFailure::kChanged);
  }
  if (ReplaceResult placed = steps->put_in_place(backup); !placed.ok()) {
    if (placed.failure == ReplaceFailure::kOnlyUnderBackup) {
      placed.backup = backup;
    } else {
      steps->forget_kept(backup);
    }
    return placed;
  }
  ReplaceResult done;
  done.backup = backup;
  steps->tell(done);
  return done;
}

}  // namespace orglist
