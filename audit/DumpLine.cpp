#include "audit/DumpLine.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// "-9223372036854775808".
constexpr std::size_t kLongestInteger = 20;

}  // namespace

std::size_t DumpLine::longestText(const odbc::FieldValue& value) const {
  if (value.isNull()) return 0;
  switch (value.kind) {
    case odbc::FieldKind::Integer: return kLongestInteger;
    case odbc::FieldKind::DateTime: return dates_.longest();
    case odbc::FieldKind::WideText: return encoder_.longest(value.wideText().size());
    case odbc::FieldKind::Text: break;
  }
  return value.length;
}

// The UTF-8 text from `text` to `end`, in the dump's encoding where that is
// another; no longer than before.
char* DumpLine::inEncoding(char* text, char* end) {
  if (encoder_.isUtf8() || std::all_of(text, end, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return end;
  }
  std::u16string wide = base::utf16FromUtf8({text, static_cast<std::size_t>(end - text)});
  bool lossy = false;
  end = encoder_.write(text, wide, lossy);
  lossyValues_ += lossy;
  return end;
}

char* DumpLine::writeText(char* out, const odbc::FieldValue& value) {
  if (value.isNull()) return out;
  switch (value.kind) {
    case odbc::FieldKind::Integer: return std::to_chars(out, out + kLongestInteger, value.integer()).ptr;
    case odbc::FieldKind::DateTime: return inEncoding(out, dates_.write(out, value.dateTime()));
    case odbc::FieldKind::WideText: {
      bool lossy = false;
      out = encoder_.write(out, value.wideText(), lossy);
      lossyValues_ += lossy;
      return out;
    }
    case odbc::FieldKind::Text: break;
  }
  std::memcpy(out, value.data, value.length);
  return out + value.length;
}

std::string_view DumpLine::of(std::span<const odbc::FieldValue> values) {
  // Each field's longest text, and a tab or the line break after each.
  std::size_t longest = values.size() + 1;
  for (const odbc::FieldValue& value : values) longest += longestText(value);
  if (line_.size() < longest) line_.resize(longest);

  char* start = line_.data();
  char* out = start;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) *out++ = '\t';
    out = writeText(out, values[i]);
  }
  *out++ = '\r';
  *out++ = '\n';
  return {start, static_cast<std::size_t>(out - start)};
}
