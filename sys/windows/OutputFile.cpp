#include "sys/OutputFile.h"

#include "sys/Interruption.h"
#include "sys/IoError.h"
#include "sys/windows/Wide.h"

namespace sys {
namespace {

HANDLE asHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

[[noreturn]] void fail(IoOperation operation = IoOperation::Other) {
  throw ioFailure(static_cast<int>(GetLastError()), operation);
}

}  // namespace

OutputFile::OutputFile(std::string path) : target_(std::move(path)) {
  buffer_.reserve(kBufferSize);
  std::wstring target = widened(target_);
  DWORD attributes = GetFileAttributesW(target.c_str());
  // A directory, or a read-only file: no one may write it, whatever their rights.
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    throw ioFailure(ERROR_ACCESS_DENIED, IoOperation::Create);
  }
  // Opening the target as it is tells a device from a file, and refuses what
  // plain writing would refuse: a read-only file, one locked by another program.
  HANDLE existing = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) throw ioFailure(static_cast<int>(error), IoOperation::Create);
  } else if (GetFileType(existing) != FILE_TYPE_DISK) {
    handle_ = reinterpret_cast<std::intptr_t>(existing);
    return;
  } else {
    CloseHandle(existing);
  }

  temporary_ = target_ + ".kestrune-" + std::to_string(GetCurrentProcessId()) + ".tmp";
  // DELETE access, so that an interruption can have the file removed through the handle.
  HANDLE file = CreateFileW(widened(temporary_).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    temporary_.clear();
    fail(IoOperation::Create);
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  removeOnInterrupt(temporary_, handle_);
}

OutputFile::~OutputFile() { abandon(); }

void OutputFile::flush() {
  stopIfInterrupted();
  std::string_view rest = buffer_;
  while (!rest.empty()) {
    DWORD written = 0;
    if (!WriteFile(asHandle(handle_), rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr)) fail();
    rest.remove_prefix(written);
  }
  buffer_.clear();
}

void OutputFile::commit() {
  flush();
  if (!temporary_.empty() && !FlushFileBuffers(asHandle(handle_))) fail();
  HANDLE file = asHandle(handle_);
  handle_ = kNoHandle;
  if (!temporary_.empty()) closedOnInterrupt();
  if (!CloseHandle(file)) {
    DWORD error = GetLastError();
    abandon();
    throw ioFailure(static_cast<int>(error));
  }
  if (temporary_.empty()) return;
  if (!MoveFileExW(widened(temporary_).c_str(), widened(target_).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DWORD error = GetLastError();
    abandon();
    throw ioFailure(static_cast<int>(error), IoOperation::Create);
  }
  keepOnInterrupt();
  temporary_.clear();
}

void OutputFile::abandon() noexcept {
  if (!temporary_.empty()) keepOnInterrupt();
  if (handle_ != kNoHandle) CloseHandle(asHandle(handle_));
  handle_ = kNoHandle;
  if (!temporary_.empty()) DeleteFileW(widened(temporary_).c_str());
  temporary_.clear();
}

}  // namespace sys
