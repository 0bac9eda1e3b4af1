#pragma once

#include "base/DateTimeText.h"
#include "odbc/Api.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace odbc {

// What a result column's values are handed over as.
enum class FieldKind {
  Integer,   // a signed 64-bit integer
  DateTime,  // a date and time of day
  Text,      // the driver's text of the value, in its client character set
};

// One value of the current row, seen where the driver put it: valid until
// the query moves to another row or closes. The access layer formats
// nothing; what a value's text looks like is its reader's business.
struct FieldValue {
  FieldKind kind = FieldKind::Text;
  const char* data = nullptr;  // the value's bytes; nullptr for NULL
  std::size_t length = 0;      // how many

  bool isNull() const { return data == nullptr; }

  // kind Integer.
  std::int64_t integer() const {
    SQLBIGINT number;
    std::memcpy(&number, data, sizeof number);
    return number;
  }
  // kind DateTime; a fraction of a second is dropped.
  base::DateTime dateTime() const {
    SQL_TIMESTAMP_STRUCT t;
    std::memcpy(&t, data, sizeof t);
    return {t.year, t.month, t.day, t.hour, t.minute, t.second};
  }
  // kind Text.
  std::string_view text() const { return {data, length}; }
};

}  // namespace odbc
