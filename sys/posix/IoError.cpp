#include "sys/IoError.h"

#include <cerrno>

namespace sys {

IoCondition classifyIoError(int code, IoOperation operation) {
  switch (code) {
    case ENOENT:
      // Creating a file never fails for the file itself being absent.
      return operation == IoOperation::Create ? IoCondition::PathNotFound
                                              : IoCondition::FileNotFound;
    case ENOTDIR: return IoCondition::PathNotFound;
    case EMFILE:
    case ENFILE: return IoCondition::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return IoCondition::AccessDenied;
    default: return IoCondition::Other;
  }
}

}  // namespace sys
