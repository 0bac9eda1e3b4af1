/*
 * Maps a Windows error code to the condition the program tests for, whatever the operation; any
 * unlisted code is Other.
 */
#include "sys/IoError.h"

#include <windows.h>

namespace sys {

IoCondition classifyIoError(int code, IoOperation) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND: return IoCondition::FileNotFound;
    case ERROR_PATH_NOT_FOUND: return IoCondition::PathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return IoCondition::TooManyOpenFiles;
    case ERROR_ACCESS_DENIED: return IoCondition::AccessDenied;
    default: return IoCondition::Other;
  }
}

}  // namespace sys
