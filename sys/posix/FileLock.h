#pragma once

#include <string_view>

namespace sys::posix {

// Takes the write lock of the whole file open as `fd` (an open file
// description lock, so that it goes with the descriptor's last close or the
// process, whatever ends it), or of the directory open as `fd` (flock),
// waiting for whoever holds it; `waitingLine` goes to standard error once,
// before it waits.
// An interruption while it waits ends the run as anywhere else. Where the
// filesystem keeps no locks, nothing is locked and nothing waited for.
void lockExclusively(int fd, bool directory, std::string_view waitingLine);

}  // namespace sys::posix
