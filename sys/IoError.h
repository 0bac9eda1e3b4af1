#pragma once

#include "base/IoMessage.h"

namespace sys {

using base::IoCondition;
using base::IoFailure;

// What the operation was doing: creating a file turns "no such file" into a
// missing directory of the path.
enum class IoOperation { Create, Other };

// Classifies the system's error number (errno on POSIX, GetLastError() on
// Windows).
IoCondition classifyIoError(int code, IoOperation operation);

inline IoFailure ioFailure(int code, IoOperation operation = IoOperation::Other) {
  return base::ioFailure(classifyIoError(code, operation), code);
}

}  // namespace sys
