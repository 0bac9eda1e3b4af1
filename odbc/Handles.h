#pragma once

#include "odbc/Api.h"

#include <string_view>
#include <utility>

namespace odbc {

// Owns one ODBC handle and frees it, without throwing, when it goes.
template <SQLSMALLINT Type>
class Handle {
 public:
  Handle() = default;
  ~Handle() { close(); }
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, kNull)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = std::exchange(other.handle_, kNull);
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  SQLHANDLE get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != SQL_NULL_HANDLE; }

  // Allocates a handle under `parent`; a failure carries the parent's
  // diagnostics.
  static Handle allocate(SQLSMALLINT parentType, SQLHANDLE parent);

  // Frees the handle.
  void close() noexcept {
    if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(Type, handle_);
    handle_ = SQL_NULL_HANDLE;
  }

  // Lets go of the handle without a word to the driver, leaving it to the
  // end of the process (see Connection::abandon).
  void abandon() noexcept { handle_ = SQL_NULL_HANDLE; }

 private:
  static constexpr SQLHANDLE kNull = nullptr;
  SQLHANDLE handle_ = kNull;
};

using EnvironmentHandle = Handle<SQL_HANDLE_ENV>;
using ConnectionHandle = Handle<SQL_HANDLE_DBC>;
using StatementHandle = Handle<SQL_HANDLE_STMT>;

// An ODBC 3 environment.
EnvironmentHandle allocateEnvironment();

// A connection to a data source, disconnected when it goes.
class Connection {
 public:
  // The names and the password are UTF-8; `loginTimeout` is in seconds, 0
  // for none.
  Connection(SQLHENV environment, std::string_view dataSource, std::string_view userName,
             std::string_view password, int loginTimeout);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  SQLHDBC get() const noexcept { return handle_.get(); }

  // Leaves the connection, and the statements on it, to the end of the
  // process without a word to the driver: freeing a statement whose result
  // is still coming makes a driver read the rest of it, or wait for the
  // server to confirm a cancel, which a server may send only after all of
  // it. The system closes the connection when the process ends.
  void abandon() noexcept {
    connected_ = false;
    handle_.abandon();
  }

 private:
  ConnectionHandle handle_;
  bool connected_ = false;
};

}  // namespace odbc
