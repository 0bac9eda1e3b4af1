#include "odbc/Session.h"

#include "odbc/Diagnostics.h"

#include <string>

namespace odbc {
namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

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
    if (equalIgnoringCase(reinterpret_cast<const char*>(dsn), name)) return true;
    direction = SQL_FETCH_NEXT;
  }
}

}  // namespace odbc
