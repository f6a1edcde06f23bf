/*
 * Keeps chains of changes as reference-counted nodes in one fixed array, each linked back to the
 * one before it. extend() passes the caller's hold on to a new node, release() returns unheld
 * nodes to the free list, and commit() moves the frontier past a root. All three keep the count of
 * roots in step.
 */
#include "check/change_tree.h"

#include <algorithm>
#include <limits>

namespace orglist {

ChangeTree::ChangeTree() : nodes_(std::make_unique<Node[]>(kCapacity)) {
  for (std::size_t i = kCapacity; i-- > 0;) {
    nodes_[i].parent = free_;
    free_ = static_cast<std::int32_t>(i);
  }
  free_count_ = kCapacity;
}

ChangeTree::~ChangeTree() = default;

void ChangeTree::hold(std::int32_t node) {
  if (node != kNone) ++at(node).refs;
}

void ChangeTree::release(std::int32_t node) {
  // Along the chain, as long as the last hold goes: no recursion, however long.
  while (node != kNone && --at(node).refs == 0) {
    Node& gone = at(node);
    const std::int32_t parent = gone.parent;
    // A committed node already left the counts of roots and children in commit().
    if (!gone.committed) {
      if (at_frontier(parent)) {
        --roots_;
      } else {
        --at(parent).children;
      }
    }
    gone = Node{};
    gone.parent = free_;
    free_ = node;
    ++free_count_;
    node = parent;
  }
}

bool ChangeTree::extend(std::int32_t& node, const Change& change) {
  if (free_ == kNone) return false;
  const std::int32_t added = free_;
  Node& n = at(added);
  // Read before the reset below, which would lose the rest of the free list.
  free_ = n.parent;
  --free_count_;
  n = Node{};
  n.change = change;
  n.parent = node;  // takes the caller's hold on it
  n.refs = 1;
  n.depth = depth(node) + 1;
  if (at_frontier(node)) {
    ++roots_;
  } else {
    ++at(node).children;
  }
  node = added;
  return true;
}

std::int32_t ChangeTree::root_of(std::int32_t node) const {
  while (!at_frontier(before(node))) node = before(node);
  return node;
}

void ChangeTree::commit(std::int32_t root) {
  Node& n = at(root);
  n.committed = true;
  // The root's children become roots: 1 root with 3 children leaves 1 - 1 + 3 = 3.
  roots_ = roots_ - 1 + static_cast<std::size_t>(n.children);
  n.children = 0;
  // What came before it is behind every reading now.
  const std::int32_t parent = n.parent;
  n.parent = kNone;
  release(parent);
}

void ChangeTree::first_lines_since_parting(std::int32_t a, std::int32_t b, std::int64_t& first_a,
                                           std::int64_t& first_b) const {
  first_a = first_b = std::numeric_limits<std::int64_t>::max();
  while (a != b) {
    // Stepping back the deeper end, `a` on a tie, never passes the node where the chains meet.
    std::int32_t& deeper = depth(a) >= depth(b) ? a : b;
    std::int64_t& first = &deeper == &a ? first_a : first_b;
    const Change& c = change(deeper);
    if (c.changes_file()) first = std::min(first, c.line);
    deeper = before(deeper);
  }
}

}  // namespace orglist
