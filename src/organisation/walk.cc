/*
 * Works out by arithmetic, without walking, how many name lines are still due once the reader has
 * failed.
 */
#include "organisation/walk.h"

namespace orglist {

std::int64_t empty_lines_from(const NamePlace& first, Count colleges, Count college,
                              Count departments) {
  const std::int64_t per_college = 1 + std::int64_t{departments > 0 ? departments : 0};
  switch (first.level) {
    case Level::kSchool:
      return 1;  // the college count, not read yet, stays 0
    case Level::kCollege:
      return (std::int64_t{colleges} - first.number + 1) * per_college;
    case Level::kDepartment:
      break;
  }
  // From department 1 of 2 in college 2 of 3: 2 + 1 * 3 = 5 lines.
  return std::int64_t{departments} - first.number + 1 +
         (std::int64_t{colleges} - college) * per_college;
}

}  // namespace orglist
