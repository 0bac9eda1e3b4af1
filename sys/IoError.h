#pragma once

#include "sys/Failure.h"

#include <string>

namespace sys {

// What went wrong with a file, independent of how the system numbers it.
enum class IoCondition { FileNotFound, PathNotFound, TooManyOpenFiles, AccessDenied, Other };

// The message reported for a condition; `code` is the system's own error
// number, shown for conditions without a message of their own.
std::string ioMessage(IoCondition condition, int code);

// What the operation was doing: creating a file turns "no such file" into a
// missing directory of the path.
enum class IoOperation { Create, Other };

// Classifies the system's error number (errno on POSIX, GetLastError() on
// Windows).
IoCondition classifyIoError(int code, IoOperation operation);

IoFailure ioFailure(int code, IoOperation operation = IoOperation::Other);

}  // namespace sys
