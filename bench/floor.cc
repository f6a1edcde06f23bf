// The floor for the listing's cost: writes the lines of a finished listing
// (the file named by the argument, CR LF line ends) with one write each, and
// does nothing else.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int fd = ::open(argv[1], O_RDONLY);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return 2;
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  char* text = static_cast<char*>(std::malloc(size));
  std::size_t have = 0;
  while (have < size) {
    const ssize_t n = ::read(fd, text + have, size - have);
    if (n <= 0) return 2;
    have += static_cast<std::size_t>(n);
  }
  const char* line = text;
  const char* end = text + size;
  while (line < end) {
    const char* lf = static_cast<const char*>(std::memchr(line, '\n', end - line));
    const char* next = lf != nullptr ? lf + 1 : end;
    if (::write(1, line, next - line) < 0) return 1;
    line = next;
  }
  return 0;
}
