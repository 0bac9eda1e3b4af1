#pragma once

#include "odbc/Api.h"

#include <optional>
#include <vector>

namespace odbc {

// Values bound to a statement's parameters ("?"). Each must stay where it is
// until the statement has run.

// An integer, or NULL.
struct IntegerParameter {
  explicit IntegerParameter(std::optional<int> value)
      : value(value.value_or(0)), indicator(value ? 0 : SQL_NULL_DATA) {}
  SQLINTEGER value;
  SQLLEN indicator;
};

// A value of a row kept as the driver gave it, so that it can be bound back
// unchanged: a key that finds the row again.
struct ColumnValue {
  SQLSMALLINT cType = SQL_C_CHAR;
  SQLSMALLINT sqlType = SQL_VARCHAR;
  SQLULEN size = 0;
  SQLSMALLINT digits = 0;
  std::vector<char> data;
  SQLLEN indicator = 0;  // the length of the data, or SQL_NULL_DATA
};

// The value of `column` (from 1) of the statement's current row.
ColumnValue readColumnValue(SQLHSTMT statement, SQLUSMALLINT column);

// Bind parameter `number` (from 1) of the statement to the value.
void bindParameter(SQLHSTMT statement, SQLUSMALLINT number, IntegerParameter& parameter);
void bindParameter(SQLHSTMT statement, SQLUSMALLINT number, ColumnValue& value);

}  // namespace odbc
