#include "odbc/Cancellation.h"

#include "sys/Interruption.h"

#include <mutex>

namespace odbc {
namespace {

// A statement leaves the list before its call's result is looked at, and so
// before it can be freed: a cancel never reaches a freed handle. Calls do not
// nest deeper than a few; trivially destructible, so that an interruption
// while the process exits finds the list intact.
std::mutex inFlightMutex;
SQLHSTMT inFlight[8];
std::size_t inFlightCount = 0;

}  // namespace

StatementInFlight::StatementInFlight(SQLHSTMT statement) : statement_(statement) {
  sys::stopIfInterrupted();
  std::lock_guard<std::mutex> lock(inFlightMutex);
  if (inFlightCount < std::size(inFlight)) inFlight[inFlightCount++] = statement;
}

StatementInFlight::~StatementInFlight() {
  std::lock_guard<std::mutex> lock(inFlightMutex);
  for (std::size_t i = inFlightCount; i-- > 0;) {
    if (inFlight[i] != statement_) continue;
    inFlight[i] = inFlight[--inFlightCount];
    break;
  }
}

void cancelStatementsInFlight() noexcept {
  std::lock_guard<std::mutex> lock(inFlightMutex);
  for (std::size_t i = 0; i < inFlightCount; ++i) SQLCancel(inFlight[i]);
}

}  // namespace odbc
