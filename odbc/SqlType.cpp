/*
 * Sorts the driver's SQL type codes into the classes this layer reads and writes by; any code not
 * listed, such as a decimal or a time, falls to Other.
 */
#include "odbc/SqlType.h"

namespace odbc {

SqlTypeClass classifySqlType(SQLSMALLINT sqlType) {
  switch (sqlType) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT: return SqlTypeClass::Integer;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TIMESTAMP:
    case SQL_DATE: return SqlTypeClass::DateTime;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR: return SqlTypeClass::Character;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR: return SqlTypeClass::WideCharacter;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return SqlTypeClass::Binary;
    default: return SqlTypeClass::Other;
  }
}

// Only the three LONGVAR types count; a WVARCHAR of large declared size does not.
bool isLongSqlType(SQLSMALLINT sqlType) {
  return sqlType == SQL_LONGVARCHAR || sqlType == SQL_WLONGVARCHAR || sqlType == SQL_LONGVARBINARY;
}

}  // namespace odbc
