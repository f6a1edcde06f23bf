// Byte sources: what the program reads from, in memory or through the
// operating system.
#ifndef ORGLIST_IO_BYTE_STREAM_H_
#define ORGLIST_IO_BYTE_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <optional>

namespace orglist {

// What the system keeps of a regular file that changes whenever its data
// does: its size and the times of its last change, in the system's units.
// Two stamps of one open file that differ say that the file changed between
// them.
struct FileStamp {
  std::int64_t size = 0;
  std::int64_t modified = 0;  // the data was last written
  std::int64_t changed = 0;   // the data or what the system keeps of the file
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// A stream of bytes read front to back, with no text-mode translation.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Reads at most `capacity` (> 0) bytes into `buffer`. Returns how many were
  // read (1..capacity), 0 at the end of the data, or -1 when the read failed.
  // May return fewer bytes than are available; never blocks to fill the
  // buffer once at least one byte has arrived. An interrupted read is retried,
  // and a source that is not ready yet is waited for.
  virtual std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) = 0;

  // Moves the read position back over the last `bytes` bytes read, so that
  // whoever reads next gets them again. Only a seekable source can; for the
  // others (pipes, terminals) this returns false and changes nothing.
  virtual bool give_back(std::size_t bytes) {
    static_cast<void>(bytes);
    return false;
  }

  // Moves the read position back to where it stood when the source was
  // opened, so that the same data can be read again through the same open
  // file. Only a regular file can; for the others this returns false and
  // changes nothing.
  virtual bool rewind() { return false; }

  // True when a person types the bytes at a terminal or console, which hands
  // over whatever the reader leaves of a line to whoever reads next.
  virtual bool is_interactive() const { return false; }

  // True for a device (a terminal, /dev/zero, a disk): its data may never end.
  virtual bool is_device() const { return false; }

  // True for a regular file, which can be read again from its start.
  virtual bool is_regular_file() const { return false; }

  // The stamp of a regular file as it stands now, asked of the open file
  // itself; none for anything else, or when the system cannot say.
  virtual std::optional<FileStamp> stamp() const { return std::nullopt; }
};

}  // namespace orglist

#endif  // ORGLIST_IO_BYTE_STREAM_H_
