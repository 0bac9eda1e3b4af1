/*
 * Carries a row's value back into a statement as a parameter. readColumnValue describes the column
 * and reads its value in a C type chosen from its SQL type. bindParameter then binds that value
 * with the same SQL type, size and digits. The driver keeps pointers into a bound ColumnValue or
 * IntegerParameter, so each must stay in place until the statement has run.
 */
#include "odbc/Parameters.h"

#include "odbc/ColumnData.h"
#include "odbc/Diagnostics.h"
#include "odbc/SqlType.h"

#include <algorithm>
#include <iterator>

namespace odbc {
namespace {

// The C type a value is carried in between reading and binding it back,
// chosen so that it makes the round trip unchanged.
SQLSMALLINT carrierType(SQLSMALLINT sqlType) {
  switch (classifySqlType(sqlType)) {
    case SqlTypeClass::Integer: return SQL_C_SBIGINT;
    case SqlTypeClass::Binary: return SQL_C_BINARY;
    case SqlTypeClass::WideCharacter: return SQL_C_WCHAR;
    default: return SQL_C_CHAR;
  }
}

}  // namespace

ColumnValue readColumnValue(SQLHSTMT s, SQLUSMALLINT column) {
  ColumnValue value;
  SQLWCHAR name[256];
  SQLSMALLINT nameLength = 0, nullable = 0;
  check(SQLDescribeColW(s, column, name, static_cast<SQLSMALLINT>(std::size(name)), &nameLength, &value.sqlType,
                        &value.size, &value.digits, &nullable),
        SQL_HANDLE_STMT, s, "SQLDescribeColW");
  value.cType = carrierType(value.sqlType);
  // An integer is read into a fixed 8-byte buffer, and the driver sets the indicator itself, to
  // SQL_NULL_DATA for NULL.
  if (value.cType == SQL_C_SBIGINT) {
    SQLBIGINT number = 0;
    check(SQLGetData(s, column, SQL_C_SBIGINT, &number, 0, &value.indicator), SQL_HANDLE_STMT, s, "SQLGetData");
    auto bytes = reinterpret_cast<const char*>(&number);
    value.data.assign(bytes, bytes + sizeof number);
  } else if (auto data = readColumnData(s, column, value.cType)) {
    value.data.assign(data->begin(), data->end());
    value.indicator = static_cast<SQLLEN>(value.data.size());
  } else {
    // An empty result from readColumnData means NULL.
    value.indicator = SQL_NULL_DATA;
  }
  return value;
}

void bindParameter(SQLHSTMT s, SQLUSMALLINT number, IntegerParameter& parameter) {
  check(SQLBindParameter(s, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &parameter.value, 0,
                         &parameter.indicator),
        SQL_HANDLE_STMT, s, "SQLBindParameter");
}

void bindParameter(SQLHSTMT s, SQLUSMALLINT number, ColumnValue& value) {
  // When the driver reports no size, the data's length is used instead, at least 1: an empty text
  // (indicator 0) and a NULL (indicator SQL_NULL_DATA, -1) are both bound with size 1.
  SQLULEN size = value.size != 0 ? value.size : static_cast<SQLULEN>(std::max<SQLLEN>(value.indicator, 1));
  check(SQLBindParameter(s, number, SQL_PARAM_INPUT, value.cType, value.sqlType, size, value.digits,
                         value.data.data(), static_cast<SQLLEN>(value.data.size()), &value.indicator),
        SQL_HANDLE_STMT, s, "SQLBindParameter");
}

}  // namespace odbc
