// A word for the person at a terminal after a listing: the listing itself
// checks nothing and says nothing, so that its output stays exactly what
// callers rely on. Standard error, where a person sees it, can tell them that
// the file has mistakes, or why it could not be opened.
#ifndef ORGLIST_APP_LISTING_HINT_H_
#define ORGLIST_APP_LISTING_HINT_H_

#include <cstdint>
#include <optional>

#include "app/pause.h"
#include "io/byte_stream.h"
#include "io/open_result.h"
#include "organisation/organisation_file.h"
#include "platform/platform.h"

namespace orglist {

// The largest file that the hint checks, in bytes (16 MiB): it reads the
// whole file again after the listing, and a person waits for that.
inline constexpr std::int64_t kHintCheckLimitBytes = std::int64_t{16} * 1024 * 1024;

// When standard error is a terminal or console, writes one line there that
// says why `source` could not be opened (`failed`) and what mends it: the
// reason alone when standard output is a terminal as well, where the
// listing's own line just above names the file; with the file's name when
// that line went elsewhere. Nothing when standard output is the file: that
// was said already.
void write_cannot_open_hint(Platform& platform, const OrganisationSource& source,
                            const OpenResult& failed);

// How many findings are shown after a listing; the rest are counted.
inline constexpr int kFindingsAfterListing = 5;

// How many findings a page shows when the person asks to see them all.
inline constexpr int kFindingsOnAPage = 20;

// What the word after a listing offered at the pause.
struct HintOffers {
  bool fix = false;  // F: the fix of the counts
  bool all = false;  // A: every finding, page by page
};

// When standard error is a terminal or console, and the check would find
// errors in `file`, just listed from `source`, writes there the file's name,
// then the first kFindingsAfterListing findings, in the user's language,
// each starting with its line and saying what to write, then how many more
// there are. With `may_offer` (a person at a terminal answers the pause,
// which will read the line typed), A is offered for the rest; without, the
// command that shows them all, quoted for the platform's shell. With
// `may_offer` and a fix that leaves no error but in lines' characters, one
// more line offers it, after one that names the lines left to mend by hand,
// if any. The return says what was offered. The check reads `file` again
// from its start through the same open file, never the name again, read as
// the listing read it; nothing else may be reading `file` meanwhile. It
// checks only a regular file (not standard input) of at most
// kHintCheckLimitBytes whose stamp after the check is still `at_open`, its
// stamp when it was opened: a file that changed while it was listed or
// checked gets no line.
HintOffers write_mistakes_hint(Platform& platform, const OrganisationSource& source,
                               ByteSource& file, const std::optional<FileStamp>& at_open,
                               bool may_offer);

// A at the pause, after write_mistakes_hint offered it: on standard error,
// the file's name, then every finding the check shows (as --check shows
// them), kFindingsOnAPage a page; after each page but the last, a line that
// asks for Enter and a wait for a line of `keyboard`, whatever it holds; at
// the end, how many there are in all, and the fix offer again where
// `fix_offered`. It checks `file` again, once, as the hint did; a file
// that changed since `at_open` is said to have changed, and nothing more
// is shown.
void write_all_findings(Platform& platform, const OrganisationSource& source, ByteSource& file,
                        const std::optional<FileStamp>& at_open, ByteSource& keyboard,
                        bool fix_offered);

// Whether the line typed at the pause takes up the offer of the fix: F alone
// (is_letter_alone).
bool takes_fix_offer(const EnteredLine& line);

// Whether the line typed at the pause asks for every finding: A alone.
bool takes_all_offer(const EnteredLine& line);

}  // namespace orglist

#endif  // ORGLIST_APP_LISTING_HINT_H_
