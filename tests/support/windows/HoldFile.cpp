// Holds a file open for reading, as a viewer or an editor does, with the
// sharing given, until a second file exists (or for two minutes at most):
//   hold_file FILE SHARING RELEASE
// SHARING holds the letters of what others may do meanwhile: r (read),
// w (write), d (delete or rename); "-" for nothing. Writes "held" once the
// file is open and "released" once it is closed again, each on a line of
// its own; status 1, with the system's error number, when it cannot open it.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  DWORD sharing = 0;
  if (std::strchr(argv[2], 'r')) sharing |= FILE_SHARE_READ;
  if (std::strchr(argv[2], 'w')) sharing |= FILE_SHARE_WRITE;
  if (std::strchr(argv[2], 'd')) sharing |= FILE_SHARE_DELETE;
  HANDLE file = CreateFileA(argv[1], GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("error %lu\n", GetLastError());
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  for (int waited = 0; waited < 120000 && GetFileAttributesA(argv[3]) == INVALID_FILE_ATTRIBUTES; waited += 50) {
    Sleep(50);
  }
  CloseHandle(file);
  std::printf("released\n");
  return std::fflush(stdout) == 0 ? 0 : 3;
}
