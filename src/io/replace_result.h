// What replacing the organisation file's content got: the name its old
// content is kept under, or why the file is still as it was.
#ifndef ORGLIST_IO_REPLACE_RESULT_H_
#define ORGLIST_IO_REPLACE_RESULT_H_

#include <cstddef>
#include <string>

namespace orglist {

enum class ReplaceFailure {
  kNone,
  kNotRegularFile,      // not a regular file opened by the platform
  kChanged,             // written to, or its name moved to another file, since it was opened
  kContentUnreadable,   // the new content could not be read to its end
  kNoSpace,             // the disk or the user's quota is full
  kTooLarge,            // over the largest file the process may write
  kPermissionDenied,    // no new file may be made in its folder
  kReadOnlyFilesystem,  // its folder is on a medium mounted read-only
  kNoBackupName,        // every name for the backup is taken
  kStickyFolder,        // its folder lets only the file's owner, or its own, replace the file
  kOwnerShutOut,        // the new file's owner would be this user, and the old one could no
                        // longer write it
  kAttributeNotKept,    // an extended attribute or ACL, named in system_text, cannot be copied
  kHeldElsewhere,       // another program holds it, or the new file, without sharing
  kOnlyUnderBackup,     // the new file could not take its place, nor the file go back to its
                        // name: the file as it was is under the backup's name (`backup`) alone
  kExists,              // a new file was to take a name that another file has already
  kOther,               // the system's own words say why
};

struct ReplaceResult {
  ReplaceFailure failure = ReplaceFailure::kNone;
  // Where the file's old content is kept now, as the system names it.
  std::string backup;
  // The owner and group the file had and those it has now, where they
  // could not be kept (its set-ID bits are then cleared); all -1 where they
  // were kept.
  long long old_owner = -1;
  long long new_owner = -1;
  long long old_group = -1;
  long long new_group = -1;
  // Other names of the file (hard links), which keep its old content.
  long long other_links = 0;
  // The system's description of a failure of kind kOther, in UTF-8.
  char system_text[128] = {};

  bool ok() const { return failure == ReplaceFailure::kNone; }

  static ReplaceResult failed(ReplaceFailure why, const char* text = "") {
    ReplaceResult result;
    result.failure = why;
    for (std::size_t i = 0; i + 1 < sizeof result.system_text && text[i] != '\0'; ++i) {
      result.system_text[i] = text[i];
    }
    return result;
  }
};

}  // namespace orglist

#endif  // ORGLIST_IO_REPLACE_RESULT_H_
