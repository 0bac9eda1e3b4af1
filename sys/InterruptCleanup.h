#pragma once

#include <cstdint>
#include <string>

namespace sys {

// The one file an interruption must not leave behind: the temporary file a
// dump is being written to. When the process is interrupted (SIGINT, SIGTERM
// or SIGHUP on POSIX; Ctrl-C, Ctrl-Break or the console window closed on
// Windows) while a file is registered, the file is removed and the process
// then ends as the interruption asks, so that a shell or scheduler sees the
// signal. A signal the process was started with ignored stays ignored.
//
// One file at a time: registering another replaces it. `handle` is the
// file's open descriptor or HANDLE, for systems that remove a file through
// it.
void removeOnInterrupt(const std::string& path, std::intptr_t handle);

// The file is closed: from now on it is removed by its name.
void closedOnInterrupt() noexcept;

// The file is no longer to be removed: it was put in place, or removed.
void keepOnInterrupt() noexcept;

}  // namespace sys
