#pragma once

namespace sys {

// Keeps this process's memory, and with it the password, from other
// processes of the same user and out of core files. Called first thing, so
// that nothing secret is held before it. On Linux the process becomes
// non-dumpable: no core file is written for it (unless the administrator
// asked for root-only ones, fs.suid_dumpable=2), no process without
// CAP_SYS_PTRACE may trace it or read its memory or environment, and its
// /proc entries belong to root.
void keepMemoryFromOtherProcesses() noexcept;

}  // namespace sys
