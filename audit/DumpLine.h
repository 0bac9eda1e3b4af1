#pragma once

#include "base/DateTimeText.h"
#include "odbc/FieldValue.h"

#include <span>
#include <string>
#include <string_view>

// The line of one audit row in the dump file: the field texts joined by
// tabs and ended by CR LF. An integer is its decimal digits, a minus sign
// first for a negative one; a date and time is the locale's default
// date-time text; a text is written as it is, without quoting, escaping or
// trimming; NULL is the empty text.
class DumpLine {
 public:
  explicit DumpLine(base::DateTimeFormat dates) : dates_(std::move(dates)) {}

  // The line of `values`, valid until the next call.
  std::string_view of(std::span<const odbc::FieldValue> values);

 private:
  std::size_t longestText(const odbc::FieldValue& value) const;
  char* writeText(char* out, const odbc::FieldValue& value) const;

  base::DateTimeFormat dates_;
  std::string line_;
};
