// A fixed buffer of units, bytes or UTF-16 units, that the platforms fill
// with converted text and hand on to the system: whenever it is full, and
// when the text of one write to a sink is complete. Nothing is allocated;
// the buffer never grows.
#ifndef ORGLIST_IO_OUTPUT_BUFFER_H_
#define ORGLIST_IO_OUTPUT_BUFFER_H_

#include <cstddef>
#include <cstring>

namespace orglist {

// `Writer` is called as `writer(units, count)` with `count` > 0 and writes
// them all, returning false when it could not.
template <typename Unit, std::size_t kCapacity, typename Writer>
class OutputBuffer {
 public:
  static constexpr std::size_t kUnits = kCapacity;

  explicit OutputBuffer(Writer writer) : writer_(writer) {}
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  // How many units are buffered, and how many more fit.
  std::size_t size() const { return used_; }
  std::size_t room() const { return kCapacity - used_; }

  // Adds `count` units, handing the buffer on each time it fills. False if a
  // hand-on failed; what was not handed on then is dropped.
  bool append(const Unit* data, std::size_t count) {
    while (count > 0) {
      if (used_ == kCapacity && !hand_on()) return false;
      const std::size_t n = count < kCapacity - used_ ? count : kCapacity - used_;
      std::memcpy(units_ + used_, data, n * sizeof(Unit));
      used_ += n;
      data += n;
      count -= n;
    }
    return true;
  }

  // Makes room for `count` (at most kUnits) units, handing the buffer on
  // only if they do not fit behind what it holds. False if that failed.
  bool make_room(std::size_t count) { return count <= kCapacity - used_ || hand_on(); }

  // Where the next units go: a converter writes up to room() units there and
  // then says how many with added().
  Unit* free_space() { return units_ + used_; }
  void added(std::size_t count) { used_ += count; }

  // Hands on what the buffer holds, if anything, and empties it whatever
  // happens. False if the writer failed.
  bool hand_on() {
    if (used_ == 0) return true;
    const bool ok = writer_(units_, used_);
    used_ = 0;
    return ok;
  }

  // Empties the buffer without handing anything on.
  void clear() { used_ = 0; }

 private:
  Writer writer_;
  std::size_t used_ = 0;
  Unit units_[kCapacity];
};

}  // namespace orglist

#endif  // ORGLIST_IO_OUTPUT_BUFFER_H_
