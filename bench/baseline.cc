// The same listing written the plain way, with the standard streams: the
// baseline that the program is measured against.
#include <fstream>
#include <iostream>
#include <string>

namespace {

// getline takes the LF and this drops one CR before it, so a CR LF line yields the bare text.
void read_line(std::fstream& file, std::string& line) {
  std::getline(file, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

int main() {
  // Opening for both in and out never creates the file, so a missing one takes the error branch.
  std::fstream file("zirk1.txt", std::ios::in | std::ios::out);
  if (!file) {
    std::cout << "\xB5\x4C\xAA\x6B\xB6\x7D\xB1\xD2 zirk1.txt\r\n";
  } else {
    std::string line;
    read_line(file, line);
    std::cout << "\xBE\xC7\xAE\xD5\xA6\x57\xBA\xD9: " << line << "\r\n" << std::flush;
    int colleges = 0;
    file >> colleges;
    // Extraction stops after the digits: of "20\r\n" this consumes "\r\n", so the next read starts
    // at a name.
    read_line(file, line);
    int departments = 0;
    for (int c = 0; c < colleges; ++c) {
      read_line(file, line);
      std::cout << "  \xBE\xC7\xB0\x7C\xA6\x57\xBA\xD9: " << line << "\r\n" << std::flush;
      file >> departments;
      read_line(file, line);
      for (int d = 0; d < departments; ++d) {
        read_line(file, line);
        // The flush sends each line out by itself instead of letting lines gather in the buffer.
        std::cout << "    \xBE\xC7\xA8\x74\xA6\x57\xBA\xD9: " << line << "\r\n" << std::flush;
      }
    }
  }
  std::cout << "Press <enter> to continue ...\r\n" << std::flush;
  std::string answer;
  // End of input also ends this wait.
  std::getline(std::cin, answer);
  return 0;
}
