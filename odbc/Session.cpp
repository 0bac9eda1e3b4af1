#include "odbc/Session.h"

#include "base/AsciiCase.h"
#include "odbc/Diagnostics.h"


namespace odbc {
SQLHENV Session::environment() {
  if (!environment_) environment_ = allocateEnvironment();
  return environment_.get();
}

bool Session::isAliasDefined(std::string_view name) {
  SQLHENV env = environment();
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLCHAR dsn[256];
    SQLCHAR description[512];
    SQLSMALLINT dsnLength = 0, descriptionLength = 0;
    SQLRETURN rc = SQLDataSources(env, direction, dsn, sizeof dsn, &dsnLength, description,
                                  sizeof description, &descriptionLength);
    if (!checkAllowingNoData(rc, SQL_HANDLE_ENV, env, "SQLDataSources")) return false;
    if (base::equalIgnoringAsciiCase(reinterpret_cast<const char*>(dsn), name)) return true;
    direction = SQL_FETCH_NEXT;
  }
}

}  // namespace odbc
