#pragma once

#include "base/DateTimeText.h"
#include "base/TextEncoding.h"
#include "odbc/FieldValue.h"

#include <span>
#include <string>
#include <string_view>

// The line of one audit row in the dump file: the field texts joined by
// tabs and ended by CR LF, in the dump's encoding. An integer is its decimal
// digits, a minus sign first for a negative one; a date and time is the
// locale's default date-time text; a character column's text is its stored
// text, written without quoting, escaping or trimming; NULL is the empty
// text.
class DumpLine {
 public:
  // The date-time text is taken as UTF-8, as current systems' locales give
  // it, and written in the dump's encoding like the rest.
  DumpLine(base::DateTimeFormat dates, base::TextEncoder encoder)
      : dates_(std::move(dates)), encoder_(std::move(encoder)) {}

  // The line of `values`, valid until the next call.
  std::string_view of(std::span<const odbc::FieldValue> values);

  // How many values so far held a character the encoding cannot hold,
  // written as "?".
  unsigned long long lossyValues() const { return lossyValues_; }

 private:
  std::size_t longestText(const odbc::FieldValue& value) const;
  char* writeText(char* out, const odbc::FieldValue& value);
  char* inEncoding(char* text, char* end);

  base::DateTimeFormat dates_;
  base::TextEncoder encoder_;
  std::string line_;
  unsigned long long lossyValues_ = 0;
};
