#pragma once

#include "base/Failure.h"

#include <string>

namespace base {

// What went wrong with a file, independent of how the system numbers it.
enum class IoCondition { FileNotFound, PathNotFound, TooManyOpenFiles, AccessDenied, Other };

// The message reported for a condition; `code` is the system's own error
// number, shown for conditions without a message of their own.
std::string ioMessage(IoCondition condition, int code);

inline IoFailure ioFailure(IoCondition condition, int code) { return IoFailure(ioMessage(condition, code), code); }

}  // namespace base
