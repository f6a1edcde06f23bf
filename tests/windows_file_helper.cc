// Helper for the Windows-only end-to-end cases, run beside the program:
//   hold FILE    opens FILE sharing nothing, writes "held" and a line end,
//                then keeps it open until a line arrives on standard input
//   share FILE   the same, sharing reading and writing but not deletion
//   delete FILE  tries to delete FILE; exit status 0 if it was deleted, 3 if not
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const bool share = std::strcmp(argv[1], "share") == 0;
  if (share || std::strcmp(argv[1], "hold") == 0) {
    const HANDLE file = ::CreateFileA(argv[2], GENERIC_READ | GENERIC_WRITE,
                                      share ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD done = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), "held\n", 5, &done, nullptr);
    char byte = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &done, nullptr) && done == 1 &&
           byte != '\n') {
    }
    ::CloseHandle(file);
    return 0;
  }
  if (std::strcmp(argv[1], "delete") == 0) return ::DeleteFileA(argv[2]) ? 0 : 3;
  return 2;
}
