#include "sys/Process.h"

namespace sys {

// Nothing that would hold. A process of the same user, at the same
// integrity level, may always open this one: the user owns its security
// descriptor and may grant themself any right to it. What Windows Error
// Reporting keeps of a crash is for that user and the administrators to
// read, as the settings file is.
void keepMemoryFromOtherProcesses() noexcept {}

}  // namespace sys
