/*
 * Gives the text of an I/O failure's message, worded for each condition.
 */
#include "base/IoMessage.h"

namespace base {

std::string ioMessage(IoCondition condition, int code) {
  switch (condition) {
    case IoCondition::FileNotFound: return "File not found";
    case IoCondition::PathNotFound: return "Invalid filename";
    case IoCondition::TooManyOpenFiles: return "Too many open files";
    case IoCondition::AccessDenied: return "File access denied";
    case IoCondition::Other: break;
  }
  // Other falls through to here: code 13 gives "I/O error 13".
  return "I/O error " + std::to_string(code);
}

}  // namespace base
