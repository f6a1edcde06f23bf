// The changes that the readings of the count diagnosis (count_reading.h)
// make to the file, and the lines they read otherwise than the walk did,
// shared among the readings: each reading holds the last change it made,
// and each change the one made before it, so that readings that parted keep
// once what they made before they parted.
//
// A change that every reading holds is made whichever reading explains the
// file in the end: it is taken out of the tree then (committed), so that
// the tree holds only the changes since the readings last agreed, and its
// room, fixed, is enough for any file a person wrote.
#ifndef ORGLIST_CHECK_CHANGE_TREE_H_
#define ORGLIST_CHECK_CHANGE_TREE_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "check/check_findings.h"
#include "organisation/count_syntax.h"
#include "organisation/walk.h"

namespace orglist {

struct Change {
  enum class Kind : unsigned char {
    // Changes to the file:
    kWriteCount,   // the department count at `line` says `says`; it should say `should_say`
    kRemoveBlank,  // the blank line at `line` stands where a name of `level` is due
    kUnreadable,   // a count of `level` is due at `line`, which holds no number in range
    kWideDigits,   // the count of `level` at `line` says `says` in full-width digits, as it
                   // should; it is to be written in 0-9, which changes nothing it calls for
    // Lines read otherwise than the walk read them:
    kEmptyName,   // the blank line at `line` is an empty name of `level`, which the walk never read
    kOtherLevel,  // the walk read the blank line at `line` as an empty name; it is one of `level`
    kNoName,      // the walk read the blank line at `line` as an empty name; it stands before a
                  // count, or after the end
    kCountAsName,  // the walk read `line` as a count; it is a name, or after the end
  };

  bool changes_file() const {
    return kind == Kind::kWriteCount || kind == Kind::kRemoveBlank || kind == Kind::kUnreadable;
  }

  Kind kind = Kind::kWriteCount;
  Level level = Level::kDepartment;
  bool out_of_range = false;  // kUnreadable: a number out of range
  // kUnreadable: full-width digits or spaces; kWriteCount: the count is
  // typed in full-width digits.
  bool full_width = false;
  bool walk_told = false;  // kUnreadable, kWideDigits: the walk stopped there, and told why
  std::int64_t line = 0;
  Count says = 0;
  std::int64_t should_say = 0;  // kWriteCount: the names that follow the count
  // kUnreadable, kWideDigits: the department count the listing would keep
  // there.
  std::int64_t kept = 0;
  Excerpt excerpt;  // kUnreadable, kWideDigits: what the line holds
};

class ChangeTree {
 public:
  // No change: a chain that holds nothing since the last one committed.
  static constexpr std::int32_t kNone = -1;
  static constexpr std::size_t kCapacity = 1024;

  ChangeTree();
  ~ChangeTree();
  ChangeTree(const ChangeTree&) = delete;
  ChangeTree& operator=(const ChangeTree&) = delete;

  void hold(std::int32_t node);
  void release(std::int32_t node);

  // Adds `change` after the chain that ends at `node`, which the caller
  // holds: `node` becomes the new change, held once by the caller. False,
  // `node` left as it was, when there is no room.
  bool extend(std::int32_t& node, const Change& change);

  // Whether nothing since the last commit lies on the chain ending at `node`.
  bool at_frontier(std::int32_t node) const {
    return node == kNone || nodes_[static_cast<std::size_t>(node)].committed;
  }

  // How many changes since the last commit have none before them: with one,
  // and no reading at the frontier, every reading holds it.
  std::size_t roots() const { return roots_; }

  // The first change since the last commit on the chain ending at `node`,
  // which is not at the frontier.
  std::int32_t root_of(std::int32_t node) const;

  // Commits `root`, which roots() says every reading holds.
  void commit(std::int32_t root);

  const Change& change(std::int32_t node) const {
    return nodes_[static_cast<std::size_t>(node)].change;
  }
  std::int32_t before(std::int32_t node) const {
    return nodes_[static_cast<std::size_t>(node)].parent;
  }

  std::size_t free_nodes() const { return free_count_; }

  // The first line that the changes to the file since the two chains parted
  // touch, on the chain ending at `a` and on that ending at `b`; INT64_MAX
  // where a chain has none.
  void first_lines_since_parting(std::int32_t a, std::int32_t b, std::int64_t& first_a,
                                 std::int64_t& first_b) const;

 private:
  struct Node {
    Change change;
    std::int32_t parent = kNone;  // also the next free node, while free
    std::int32_t refs = 0;        // readings and changes after it that hold it
    std::int32_t children = 0;    // uncommitted changes right after it
    std::int64_t depth = 0;       // changes on its chain, itself included
    bool committed = false;
  };

  Node& at(std::int32_t node) { return nodes_[static_cast<std::size_t>(node)]; }
  std::int64_t depth(std::int32_t node) const {
    return node == kNone ? 0 : nodes_[static_cast<std::size_t>(node)].depth;
  }

  std::unique_ptr<Node[]> nodes_;
  std::int32_t free_ = kNone;
  std::size_t free_count_ = 0;
  std::size_t roots_ = 0;
};

}  // namespace orglist

#endif  // ORGLIST_CHECK_CHANGE_TREE_H_
