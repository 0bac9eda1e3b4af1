#pragma once

#include "odbc/Api.h"

namespace odbc {

// What the values of an SQL data type are, as far as this layer reads and
// writes them. The one place that sorts the driver's SQL types: a query
// chooses how to fetch a column by it, a table how to carry a key value.
enum class SqlTypeClass {
  Integer,        // TINYINT to BIGINT
  DateTime,       // a date, or a date and time
  Character,      // CHAR, VARCHAR, LONGVARCHAR
  WideCharacter,  // WCHAR, WVARCHAR, WLONGVARCHAR
  Binary,         // BINARY, VARBINARY, LONGVARBINARY
  Other,          // numbers with a fraction, times, GUIDs and the rest
};

SqlTypeClass classifySqlType(SQLSMALLINT sqlType);

// A type whose values may be of any length (LONGVARCHAR and its kin), so
// that no buffer made up front is sure to hold one.
bool isLongSqlType(SQLSMALLINT sqlType);

}  // namespace odbc
