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
  WideText,  // a character column's stored text, in UTF-16
  Text,      // the driver's text of any other value (a number with a
             // fraction, binary data in hexadecimal): ASCII
};

// A text of either kind, whose length is not known before it comes.
constexpr bool isText(FieldKind kind) { return kind == FieldKind::WideText || kind == FieldKind::Text; }

// The driver's wide characters are UTF-16 code units on every system.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));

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
  // kind WideText.
  std::u16string_view wideText() const {
    return {reinterpret_cast<const char16_t*>(data), length / sizeof(char16_t)};
  }
  // kind Text.
  std::string_view text() const { return {data, length}; }
};

}  // namespace odbc
