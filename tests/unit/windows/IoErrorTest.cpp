/*
 * Checks that each Windows error code becomes the message administrators see, the same with or
 * without an operation; codes without their own text fall back to "I/O error" followed by the
 * code's number.
 */
#include "sys/IoError.h"

#include <gtest/gtest.h>

#include <windows.h>

TEST(IoError, WindowsErrorCodesMapToTheMessagesAdministratorsSee) {
  struct Case {
    int error;
    const char* message;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, "File not found"},
      {ERROR_PATH_NOT_FOUND, "Invalid filename"},
      {ERROR_TOO_MANY_OPEN_FILES, "Too many open files"},
      {ERROR_ACCESS_DENIED, "File access denied"},
      {ERROR_SHARING_VIOLATION, "I/O error 32"},
      {ERROR_DISK_FULL, "I/O error 112"},
      {ERROR_INVALID_NAME, "I/O error 123"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(sys::ioFailure(c.error, sys::IoOperation::Create).message(), c.message) << c.error;
    EXPECT_STREQ(sys::ioFailure(c.error).message(), c.message) << c.error;
  }
}
