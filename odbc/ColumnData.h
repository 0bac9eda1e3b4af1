#pragma once

#include "odbc/Api.h"

#include <optional>
#include <string>

namespace odbc {

// A variable-length value of the current row (SQL_C_CHAR, SQL_C_WCHAR or
// SQL_C_BINARY), read with SQLGetData in pieces until all of it has come;
// nullopt for NULL. Character data comes without its terminator.
std::optional<std::string> readColumnData(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType);

}  // namespace odbc
