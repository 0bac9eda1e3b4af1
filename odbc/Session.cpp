/*
 * Opens the ODBC 3 environment on first use and keeps it. isAliasDefined walks the driver
 * manager's data source list with it, first then next, until a name matches or the list ends.
 */
#include "odbc/Session.h"

#include "base/AsciiCase.h"
#include "odbc/Diagnostics.h"
#include "odbc/WideText.h"

#include <algorithm>
#include <iterator>

namespace odbc {

SQLHENV Session::environment() {
  if (!environment_) environment_ = allocateEnvironment();
  return environment_.get();
}

// Read wide: a data source's name can hold any character, whatever the
// code page.
bool Session::isAliasDefined(std::string_view name) {
  SQLHENV env = environment();
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLWCHAR dsn[SQL_MAX_DSN_LENGTH + 1] = {};
    SQLWCHAR description[512] = {};
    SQLSMALLINT dsnLength = 0, descriptionLength = 0;  // in characters
    SQLRETURN rc = SQLDataSourcesW(env, direction, dsn, SQL_MAX_DSN_LENGTH + 1, &dsnLength, description,
                                   static_cast<SQLSMALLINT>(std::size(description)), &descriptionLength);
    if (!checkAllowingNoData(rc, SQL_HANDLE_ENV, env, "SQLDataSourcesW")) return false;
    // A negative length counts as 0, and one past SQL_MAX_DSN_LENGTH is clipped, as the buffer
    // holds no more.
    std::size_t length = std::min<std::size_t>(dsnLength < 0 ? 0 : static_cast<std::size_t>(dsnLength), SQL_MAX_DSN_LENGTH);
    if (base::equalIgnoringAsciiCase(narrowText(dsn, length), name)) return true;
    direction = SQL_FETCH_NEXT;
  }
}

}  // namespace odbc
