#pragma once

#include <string_view>
#include <sys/types.h>

namespace sys {

// Writes all of `data` to the descriptor, going on after a short write or a
// call a signal interrupted; 0, or the error number of the write that
// failed. The second form writes at `offset` (pwrite) and leaves the file
// position as it is.
int writeAll(int fd, std::string_view data) noexcept;
int writeAllAt(int fd, std::string_view data, off_t offset) noexcept;

}  // namespace sys
