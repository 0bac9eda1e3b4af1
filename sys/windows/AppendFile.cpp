/*
 * Appends the text to a file with one write on a handle opened only for appending, making the file
 * when it is missing.
 */
#include "sys/AppendFile.h"

#include "sys/IoError.h"
#include "sys/windows/Wide.h"

namespace sys {

void appendToFile(const std::string& path, std::string_view text) {
  HANDLE file = CreateFileW(widened(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw ioFailure(static_cast<int>(GetLastError()), IoOperation::Create);
  DWORD written = 0;
  BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  // Read before CloseHandle, which could replace the last error.
  DWORD error = GetLastError();
  CloseHandle(file);
  if (!ok || written != text.size()) throw ioFailure(static_cast<int>(error));
}

}  // namespace sys
