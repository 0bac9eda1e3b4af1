#include "odbc/Handles.h"

#include "odbc/Diagnostics.h"

#include <string>

namespace odbc {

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
  // driver manager is asked to connect to.
  std::string dsn(dataSource), user(userName), secret(password);
  SQLRETURN rc = SQLConnect(handle_.get(), reinterpret_cast<SQLCHAR*>(dsn.data()), SQL_NTS,
                            reinterpret_cast<SQLCHAR*>(user.data()), SQL_NTS,
                            reinterpret_cast<SQLCHAR*>(secret.data()), SQL_NTS);
  secret.assign(secret.size(), '\0');
  check(rc, SQL_HANDLE_DBC, handle_.get(), "SQLConnect");
  connected_ = true;
}

Connection::~Connection() {
  if (connected_) SQLDisconnect(handle_.get());
}

}  // namespace odbc
