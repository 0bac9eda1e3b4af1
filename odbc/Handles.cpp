#include "odbc/Handles.h"

#include "base/TextEncoding.h"
#include "odbc/Diagnostics.h"

#include <algorithm>
#include <string>

namespace odbc {
namespace {

// An argument of SQLConnectW: UTF-16, NUL-terminated, and at least
// SQL_MAX_DSN_LENGTH + 1 units long. unixODBC hands the arguments on to a
// driver that has only the narrow SQLConnect by converting that many units
// of each, however short the text is.
std::u16string connectArgument(std::string_view text) {
  std::u16string wide = base::utf16FromUtf8(text);
  if (wide.size() < SQL_MAX_DSN_LENGTH) wide.resize(SQL_MAX_DSN_LENGTH, u'\0');
  return wide;
}

}  // namespace

template <SQLSMALLINT Type>
Handle<Type> Handle<Type>::allocate(SQLSMALLINT parentType, SQLHANDLE parent) {
  Handle result;
  SQLRETURN rc = SQLAllocHandle(Type, parent, &result.handle_);
  if (!succeeded(rc)) {
    result.handle_ = SQL_NULL_HANDLE;
    check(rc, parentType, parent, "SQLAllocHandle");
  }
  return result;
}

template class Handle<SQL_HANDLE_ENV>;
template class Handle<SQL_HANDLE_DBC>;
template class Handle<SQL_HANDLE_STMT>;

EnvironmentHandle allocateEnvironment() {
  EnvironmentHandle environment = EnvironmentHandle::allocate(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
  check(SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_OV_ODBC3)), 0),
        SQL_HANDLE_ENV, environment.get(), "SQLSetEnvAttr");
  return environment;
}

Connection::Connection(SQLHENV environment, std::string_view dataSource, std::string_view userName,
                       std::string_view password, int loginTimeout)
    : handle_(ConnectionHandle::allocate(SQL_HANDLE_ENV, environment)) {
  check(SQLSetConnectAttr(handle_.get(), SQL_ATTR_LOGIN_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeout)), 0),
        SQL_HANDLE_DBC, handle_.get(), "SQLSetConnectAttr(SQL_ATTR_LOGIN_TIMEOUT)");
  // Separate arguments, so nothing in the settings can change what the
  // driver manager is asked to connect to; in UTF-16, so that the driver
  // reads every character of them as it is, whatever its client character
  // set ("Pässwörd1!" read as ISO-8859-1 is another password).
  std::u16string dsn = connectArgument(dataSource), user = connectArgument(userName),
                 secret = connectArgument(password);
  auto wide = [](std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(text.data()); };
  SQLRETURN rc = SQLConnectW(handle_.get(), wide(dsn), SQL_NTS, wide(user), SQL_NTS, wide(secret), SQL_NTS);
  std::fill(secret.begin(), secret.end(), u'\0');
  check(rc, SQL_HANDLE_DBC, handle_.get(), "SQLConnectW");
  connected_ = true;
}

Connection::~Connection() {
  if (connected_) SQLDisconnect(handle_.get());
}

}  // namespace odbc
