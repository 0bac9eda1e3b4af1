#include "sys/Process.h"

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace sys {

void keepMemoryFromOtherProcesses() noexcept {
#if defined(__linux__)
  // It fails only for arguments other than these; the run goes on either way.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

}  // namespace sys
