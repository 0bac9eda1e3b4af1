/*
 * Checks that ioFailure maps an errno value and the kind of operation to a base::IoFailure. Its
 * message is what administrators see, and its systemError is the errno itself.
 */
#include "sys/IoError.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(IoError, SystemErrorsMapToTheMessagesAdministratorsSee) {
  struct Case {
    int error;
    sys::IoOperation operation;
    const char* message;
  } cases[] = {
      {ENOENT, sys::IoOperation::Other, "File not found"},
      {ENOENT, sys::IoOperation::Create, "Invalid filename"},
      {ENOTDIR, sys::IoOperation::Create, "Invalid filename"},
      {EMFILE, sys::IoOperation::Create, "Too many open files"},
      {ENFILE, sys::IoOperation::Other, "Too many open files"},
      {EACCES, sys::IoOperation::Create, "File access denied"},
      {EISDIR, sys::IoOperation::Create, "File access denied"},
      {EROFS, sys::IoOperation::Other, "File access denied"},
      {ENOSPC, sys::IoOperation::Other, "I/O error 28"},
      {EBADF, sys::IoOperation::Other, "I/O error 9"},
  };
  // ENOENT and ENOTDIR read as a bad filename only on Create. Errno values without a message of
  // their own fall back to "I/O error" followed by the number.
  for (const Case& c : cases) {
    base::IoFailure failure = sys::ioFailure(c.error, c.operation);
    EXPECT_STREQ(failure.message(), c.message) << c.error;
    EXPECT_EQ(failure.systemError(), c.error);
  }
}
