// Replacing the content of a file, step by step, as one system does each
// step. The procedure that takes the steps, in the same order and with the
// same checks on every system, is fix/replace.h; a platform gives the steps
// for a file it opened (platform.h).
#ifndef ORGLIST_IO_REPLACE_STEPS_H_
#define ORGLIST_IO_REPLACE_STEPS_H_

#include <cstddef>
#include <string>

#include "io/replace_result.h"

namespace orglist {

// How long a name in a folder may be, and what ends the folder's part of a
// path.
struct NameLimit {
  std::size_t most = 255;
  bool in_utf16_units = false;  // counted in UTF-16 units, not in bytes
  const char* separators = "/";
};

class ReplaceSteps {
 public:
  // Removes a new file that has not taken the file's place.
  virtual ~ReplaceSteps() = default;

  // The file itself, in UTF-8: the name given, or where a symbolic link
  // leads, so that the link stays a link. Its backup is named after it.
  virtual const std::string& path() const = 0;
  virtual NameLimit name_limit() const = 0;

  // Whether this user may replace the file there, known before anything is
  // made (a folder that lets only the owner replace it, an owner who could
  // no longer write it).
  virtual ReplaceResult check_allowed() = 0;

  // Makes the new file in the file's folder, with no name where the system
  // allows, else with a short one of its own.
  virtual ReplaceResult make_new_file() = 0;

  // Writes all `size` bytes at the new file's end.
  virtual ReplaceResult write_new_file(const unsigned char* data, std::size_t size) = 0;

  // Gives the complete new file what the file has besides its bytes
  // (permissions, owner, attributes), makes it reach the disk, and gives it
  // a name; it may not be written to again.
  virtual ReplaceResult complete_new_file() = 0;

  // Whether the file is as it was read: nobody wrote to it, and its name
  // leads to it still. `kept`: its backup is made, which may have changed
  // what the system keeps of it besides its data.
  virtual bool unchanged(bool kept) = 0;

  // Keeps the file as it is now under `name` as well, which must be free:
  // `taken` (and nothing made) where it is not.
  virtual ReplaceResult keep_as(const std::string& name, bool& taken) = 0;

  // Removes what keep_as(name) made.
  virtual void forget_kept(const std::string& name) = 0;

  // Gives the new file the file's name, in one step; `kept_as` holds the
  // file as it was. Where it fails the file is under its name as it was.
  virtual ReplaceResult put_in_place(const std::string& kept_as) = 0;

  // Adds to `done` what else the replace did (an owner that changed, other
  // names that keep the old content).
  virtual void tell(ReplaceResult& done) = 0;
};

}  // namespace orglist

#endif  // ORGLIST_IO_REPLACE_STEPS_H_
