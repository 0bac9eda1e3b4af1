#include "odbc/Session.h"

#include "base/AsciiCase.h"
#include "base/TextEncoding.h"
#include "odbc/Diagnostics.h"

#include <iterator>
#include <string>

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
    std::u16string found;
    for (SQLWCHAR unit : dsn) {
      if (unit == 0) break;
      found.push_back(static_cast<char16_t>(unit));
    }
    if (base::equalIgnoringAsciiCase(base::utf8FromUtf16(found), name)) return true;
    direction = SQL_FETCH_NEXT;
  }
}

}  // namespace odbc
