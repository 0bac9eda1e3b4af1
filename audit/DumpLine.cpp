#include "audit/DumpLine.h"

#include "base/Utf.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// "-9223372036854775808".
constexpr std::size_t kLongestInteger = 20;

constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* writeDecimal(char* out, std::int64_t value) {
  auto magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0 - magnitude;
  }
  std::size_t digits = 1;
  for (std::uint64_t rest = magnitude; rest >= 10; rest /= 100) digits += rest >= 100 ? 2 : 1;
  char* end = out + digits;
  char* at = end;
  while (magnitude >= 100) {
    at -= 2;
    std::memcpy(at, kTwoDigits + 2 * (magnitude % 100), 2);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    std::memcpy(at - 2, kTwoDigits + 2 * magnitude, 2);
  } else {
    at[-1] = static_cast<char>('0' + magnitude);
  }
  return end;
}

}  // namespace

DumpLine::DumpLine(base::DateTimeFormat dates, base::TextEncoder encoder)
    : dates_(std::move(dates)), encoder_(std::move(encoder)) {}

void DumpLine::use(std::span<const odbc::ColumnValues* const> fields) {
  fields_.clear();
  for (const odbc::ColumnValues* values : fields) {
    switch (values->kind()) {
      case odbc::FieldKind::Integer: fields_.push_back({values, &writeInteger}); break;
      case odbc::FieldKind::DateTime: fields_.push_back({values, &writeDateTime}); break;
      case odbc::FieldKind::WideText: fields_.push_back({values, &writeWideText}); break;
      case odbc::FieldKind::Text: fields_.push_back({values, &writeText}); break;
    }
  }
  fetched();
}

std::size_t DumpLine::longestLine() const {
  // Each field's longest text, a tab or the line break after each, and the
  // bytes a field's writing may put down past its end.
  std::size_t longest = fields_.size() + 1 + base::kAsciiBlock;
  for (const Field& field : fields_) {
    const odbc::ColumnValues& values = *field.values;
    switch (values.kind()) {
      case odbc::FieldKind::Integer: longest += kLongestInteger; break;
      case odbc::FieldKind::DateTime: longest += dates_.longest(); break;
      case odbc::FieldKind::WideText: longest += encoder_.longest(values.longest() / sizeof(char16_t)); break;
      case odbc::FieldKind::Text: longest += values.longest(); break;
    }
  }
  return longest;
}

char* DumpLine::writeInteger(DumpLine&, const odbc::ColumnValues& values, std::size_t row, char* out) {
  if (values.isNull(row)) return out;
  return writeDecimal(out, values.integer(row));
}

char* DumpLine::writeDateTime(DumpLine& line, const odbc::ColumnValues& values, std::size_t row, char* out) {
  if (values.isNull(row)) return out;
  char* end = line.dates_.write(out, values.dateTime(row));
  if (line.dates_.wroteAscii() || line.encoder_.isUtf8()) return end;
  return line.inEncoding(out, end);
}

char* DumpLine::writeWideText(DumpLine& line, const odbc::ColumnValues& values, std::size_t row, char* out) {
  if (values.isNull(row)) return out;
  bool lossy = false;
  out = line.encoder_.write(out, values.wideText(row), lossy);
  line.lossyValues_ += lossy;
  return out;
}

char* DumpLine::writeText(DumpLine&, const odbc::ColumnValues& values, std::size_t row, char* out) {
  if (values.isNull(row)) return out;
  std::string_view text = values.text(row);
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// The UTF-8 text from `text` to `end` in the dump's encoding, which is
// another; no longer than before.
char* DumpLine::inEncoding(char* text, char* end) {
  if (std::all_of(text, end, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return end;
  std::u16string wide = base::utf16FromUtf8({text, static_cast<std::size_t>(end - text)});
  const std::size_t units = wide.size();
  wide.append(base::kAsciiBlock, u'\0');
  bool lossy = false;
  end = encoder_.write(text, {wide.data(), units}, lossy);
  lossyValues_ += lossy;
  return end;
}
