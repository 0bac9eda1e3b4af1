#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sys {

// A file written in full or not at all. A regular file (or a new name) is
// written to a temporary file beside it, which replaces the target only on
// commit(); until then, and after any failure, whatever had that name is left
// as it was. A target that exists and is not a regular file (a device, a
// pipe) is written directly; the file behind standard output or error is
// written through that stream. Writes go through a large buffer.
class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(std::string_view text) {
    if (buffer_.size() + text.size() > kBufferSize) flush();
    buffer_.append(text);
  }

  // Writes out the rest, makes the data durable and puts the file in place.
  void commit();

 private:
  static constexpr std::size_t kBufferSize = 1 << 20;

  void flush();
  void abandon() noexcept;
  int fd() const { return static_cast<int>(handle_); }

  std::string target_;     // the name the file ends up with
  std::string temporary_;  // empty when writing the target directly
  // A descriptor on POSIX, a HANDLE on Windows.
  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t handle_ = kNoHandle;
  std::string buffer_;
};

}  // namespace sys
