// A school as a clerk keeps it, for the tests of the check: 20 colleges of
// 1 to 30 departments with Big5 names, some of which start with digits as
// 5G通訊學程 and 3D列印學系 do. Its colleges, departments and counts can be
// edited as a clerk edits the file by hand, and it writes itself out both as
// written and as meant: every count as many names as follow it, and no
// blank line where a name is due.
#ifndef ORGLIST_TESTING_HAND_EDITED_SCHOOL_H_
#define ORGLIST_TESTING_HAND_EDITED_SCHOOL_H_

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace orglist::testing {

struct HandEditedSchool {
  using Lines = std::vector<std::string>;

  struct College {
    std::string name;
    Lines departments;
    int count = 0;                           // as written
    bool blank_before = false;               // a blank line before its name
    std::vector<std::size_t> blanks_before;  // departments, from 0, with a blank line before them
  };

  std::string name = "\xA4\xA4School";
  int count = 0;             // of colleges, as written
  bool blank_first = false;  // a blank line before the school name
  std::vector<College> colleges;

  static HandEditedSchool make() {
    HandEditedSchool school;
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> departments(1, 30);
    for (int c = 1; c <= 20; ++c) {
      College college;
      college.name =
          "\xA4\xA4"
          "College " +
          std::to_string(c);
      college.count = departments(random);
      for (int d = 1; d <= college.count; ++d) {
        const std::string lead = d % 3 == 0 ? std::to_string(d % 7 + 1) + "G" : "";
        college.departments.push_back(lead +
                                      "\xA4\xA4"
                                      "Department " +
                                      std::to_string(c) + "-" + std::to_string(d));
      }
      school.colleges.push_back(college);
    }
    school.count = 20;
    return school;
  }

  // A college of `departments` departments, its count as written saying so.
  static College new_college(const std::string& name, int departments) {
    College college;
    college.name = "\xA4\xA4" + name;
    college.count = departments;
    for (int d = 1; d <= departments; ++d) {
      college.departments.push_back("\xA4\xA4" + name + " department " + std::to_string(d));
    }
    return college;
  }

  Lines lines() const { return write(false); }
  Lines intended() const { return write(true); }

  // The line, from 1, of the count of college `c` (from 0), as written.
  std::size_t count_line(std::size_t c) const {
    std::size_t line = (blank_first ? 1 : 0) + 2;
    for (std::size_t i = 0;; ++i) {
      const College& college = colleges[i];
      line += (college.blank_before ? 1 : 0) + 2;
      if (i == c) return line;
      line += college.departments.size() + college.blanks_before.size();
    }
  }

  static std::string file(const Lines& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
  }

 private:
  Lines write(bool as_meant) const {
    Lines out;
    if (blank_first && !as_meant) out.push_back("");
    out.push_back(name);
    out.push_back(std::to_string(as_meant ? static_cast<int>(colleges.size()) : count));
    for (const College& college : colleges) {
      if (college.blank_before && !as_meant) out.push_back("");
      out.push_back(college.name);
      out.push_back(
          std::to_string(as_meant ? static_cast<int>(college.departments.size()) : college.count));
      for (std::size_t d = 0; d < college.departments.size(); ++d) {
        for (const std::size_t blank : college.blanks_before) {
          if (blank == d && !as_meant) out.push_back("");
        }
        out.push_back(college.departments[d]);
      }
    }
    return out;
  }
};

}  // namespace orglist::testing

#endif  // ORGLIST_TESTING_HAND_EDITED_SCHOOL_H_
