#pragma once

#include "base/DateTimeText.h"
#include "base/TextEncoding.h"
#include "odbc/ColumnValues.h"
#include "sys/OutputFile.h"

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

// The lines of the audit rows in the dump file, written straight into the
// file's buffer: the field texts joined by tabs and ended by CR LF, in the
// dump's encoding. An integer is its decimal digits, a minus sign first for
// a negative one; a date and time is the locale's default date-time text; a
// character column's text is its stored text, written without quoting,
// escaping or trimming; NULL is the empty text.
class DumpLine {
 public:
  // The date-time text is taken as UTF-8, as current systems' locales give
  // it, and written in the dump's encoding like the rest.
  DumpLine(base::DateTimeFormat dates, base::TextEncoder encoder);

  // The columns whose values make the fields of a line, in the line's
  // order; how each is written is chosen here, once for the result.
  void use(std::span<const odbc::ColumnValues* const> fields);
  // To be called after each fetch when the columns' longest() may have
  // changed with the rows.
  void fetched() { longest_ = longestLine(); }

  // The room write() needs for a line of the rows fetched last: the longest
  // line their columns can make, and a little more.
  std::size_t longest() const { return longest_; }
  // Writes the line of `row` at `out`, which has room for longest() bytes;
  // returns its end.
  char* write(char* out, std::size_t row);
  // Writes the lines of the first `rows` rows into the file's buffer.
  void write(sys::OutputFile& file, std::size_t rows);

  // How many values so far held a character the encoding cannot hold,
  // written as "?".
  unsigned long long lossyValues() const { return lossyValues_; }

 private:
  using Writer = char* (*)(DumpLine& line, const odbc::ColumnValues& values, std::size_t row, char* out,
                           unsigned& lossy);
  struct Field {
    const odbc::ColumnValues* values;
    Writer write;
  };

  template <odbc::FieldKind kind>
  char* writeValue(const odbc::ColumnValues& values, std::size_t row, char* out, unsigned& lossy);
  template <odbc::FieldKind kind>
  static char* writeValueOf(DumpLine& line, const odbc::ColumnValues& values, std::size_t row, char* out,
                            unsigned& lossy);
  template <odbc::FieldKind... kinds, std::size_t... field>
  char* writeFields(char* out, std::size_t row, unsigned& lossy, std::index_sequence<field...>);
  char* writeAuditLine(char* out, std::size_t row, unsigned& lossy);
  char* writeAnyLine(char* out, std::size_t row, unsigned& lossy);

  std::size_t longestLine() const;
  char* inEncoding(char* text, char* end, unsigned& lossy);

  base::DateTimeWriter dates_;
  base::TextEncoder encoder_;
  std::vector<Field> fields_;
  bool auditKinds_ = false;  // whether the fields are of the kinds of the audit table's columns
  std::size_t longest_ = 0;
  unsigned long long lossyValues_ = 0;
};
