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

// Bytes after every text value that may be read and mean nothing, so that
// a reader may take a text in blocks of 8 UTF-16 units.
inline constexpr std::size_t kReadablePastText = 16;

// The values of one result column in the rows fetched last, seen where the
// driver put them: valid until the next fetch or the query closes. Its kind
// holds for the whole result; each accessor is for the one kind it names.
// The access layer formats nothing: what a value's text looks like is its
// reader's business.
class ColumnValues {
 public:
  ColumnValues() = default;
  // Row r's value at data + r * width, its byte count (or SQL_NULL_DATA) at
  // indicators[r]; `longest` bytes at most.
  ColumnValues(FieldKind kind, const char* data, std::size_t width, const SQLLEN* indicators, std::size_t longest)
      : kind_(kind), data_(data), width_(width), indicators_(indicators), longest_(longest) {}

  FieldKind kind() const { return kind_; }
  // The most bytes a value of the rows fetched last may have.
  std::size_t longest() const { return longest_; }

  bool isNull(std::size_t row) const { return indicators_[row] == SQL_NULL_DATA; }

  // kind Integer.
  std::int64_t integer(std::size_t row) const {
    SQLBIGINT number;
    std::memcpy(&number, at(row), sizeof number);
    return number;
  }
  // kind DateTime; a fraction of a second is dropped.
  base::DateTime dateTime(std::size_t row) const {
    SQL_TIMESTAMP_STRUCT t;
    std::memcpy(&t, at(row), sizeof t);
    return {t.year, t.month, t.day, t.hour, t.minute, t.second};
  }
  // kind WideText; followed by kReadablePastText readable bytes.
  std::u16string_view wideText(std::size_t row) const {
    return {reinterpret_cast<const char16_t*>(at(row)), length(row) / sizeof(char16_t)};
  }
  // kind Text; followed by kReadablePastText readable bytes.
  std::string_view text(std::size_t row) const { return {at(row), length(row)}; }

 private:
  const char* at(std::size_t row) const { return data_ + row * width_; }
  std::size_t length(std::size_t row) const { return static_cast<std::size_t>(indicators_[row]); }

  FieldKind kind_ = FieldKind::Text;
  const char* data_ = nullptr;  // row r's value at data_ + r * width_
  std::size_t width_ = 0;
  const SQLLEN* indicators_ = nullptr;  // row r's byte count, or SQL_NULL_DATA
  std::size_t longest_ = 0;
};

}  // namespace odbc
