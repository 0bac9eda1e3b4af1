#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace sys {

// A file written in full or not at all: until commit() has put the new
// content in place, and after any failure or interruption before that,
// whatever had the name is left as it was.
//
// A regular file (or a new name) is written to a temporary file beside it,
// which replaces the target on commit(). On POSIX that file has no name
// while it is written (where the filesystem allows it), so that nothing of
// it outlasts the process; it is named only once complete. Where the
// directory takes no new file but the file itself may be written, the data
// goes to an unnamed file in the temporary directory instead, and commit()
// copies it over the target's content. A symbolic link, dangling or not, is
// followed to the file it names. A target that exists and is not a regular
// file (a device, a pipe) is written directly; the file behind standard
// output or error is written through that stream. Everything that can be
// checked about the target is checked when it is opened, before any data is
// made. Writes go through a large buffer.
class OutputFile {
 public:
  // `title` begins the lines it writes on standard error, such as a wait
  // for another run writing the same file.
  OutputFile(std::string path, std::string title);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Room for `bytes` more at the end of the data, to be filled in place;
  // wrote() then says where what was put there ends. What is already in
  // the buffer is written out first when it leaves less room. An
  // interruption stops the writing at the next flush (sys::Interrupted).
  char* room(std::size_t bytes) {
    if (bytes > buffer_.size() - used_) makeRoom(bytes);
    return buffer_.data() + used_;
  }
  void wrote(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }

  void write(std::string_view text) {
    char* out = room(text.size());
    std::memcpy(out, text.data(), text.size());
    wrote(out + text.size());
  }

  // Writes out the rest, makes the data durable and puts the file in place;
  // an interruption that came before leaves the target as it was.
  void commit();

 private:
  static constexpr std::size_t kBufferSize = 1 << 20;

  // How the data reaches the target, each system's own: it takes the
  // buffer's data as it is written out, and puts the file in place.
  class Writer;

  void makeRoom(std::size_t bytes);
  // Writes out the buffer's data and empties it.
  void flush();

  std::unique_ptr<Writer> writer_;
  std::string buffer_ = std::string(kBufferSize, '\0');
  std::size_t used_ = 0;  // bytes of the buffer that hold data
};

}  // namespace sys
