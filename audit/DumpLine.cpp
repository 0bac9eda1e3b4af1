/*
 * Formats query rows as dump lines straight into a buffer. use() binds the result's columns and
 * picks, for each one, a writer function matching its kind. When the kinds are the audit table's
 * six, lines go through writeAuditLine, where each kind is fixed at compile time and its writing
 * is inlined; otherwise they go through writeAnyLine, which calls each field's stored writer.
 * longestLine() gives the room a line may need, which is kept in longest_ by fetched(), and every
 * write relies on having that room. Values that lost characters are counted per call and added to
 * lossyValues_.
 */
#include "audit/DumpLine.h"

#include "base/Utf.h"

#include <algorithm>
#include <bit>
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

// 10^n, for n of 0 to 19.
constexpr std::uint64_t kPowersOfTen[] = {1ull,
                                          10ull,
                                          100ull,
                                          1000ull,
                                          10000ull,
                                          100000ull,
                                          1000000ull,
                                          10000000ull,
                                          100000000ull,
                                          1000000000ull,
                                          10000000000ull,
                                          100000000000ull,
                                          1000000000000ull,
                                          10000000000000ull,
                                          100000000000000ull,
                                          1000000000000000ull,
                                          10000000000000000ull,
                                          100000000000000000ull,
                                          1000000000000000000ull,
                                          10000000000000000000ull};

// Writes the digits at out and returns their end. Digits are put down two at a time from the end
// backwards, so their count must be known first.
[[gnu::always_inline]] inline char* writeDecimal(char* out, std::int64_t value) {
  auto magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *out++ = '-';
    // Negating in unsigned arithmetic also covers the most negative value, whose magnitude does
    // not fit in int64_t: 2^63 stays 2^63.
    magnitude = 0 - magnitude;
  }
  // The digits from the bits: 1233 / 4096 is just above log10(2).
  std::size_t guess = static_cast<std::size_t>(std::bit_width(magnitude | 1)) * 1233 >> 12;
  // The guess from the bit width may be one short, and comparing with 10^guess corrects it. For
  // 1000, bit_width is 10, 10 * 1233 >> 12 is 3, and 1000 >= 10^3 gives 4 digits. For 999 the
  // guess is also 3, and it stays 3.
  std::size_t digits = guess + (magnitude >= kPowersOfTen[guess]);
  // Zero counts as no digits above, yet it still takes one character.
  char* end = out + std::max<std::size_t>(digits, 1);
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

// The kinds every driver known gives the audit table's columns AuditID,
// AuditDate, EventID, WinUser, WinComputer and LogonUser as. A line of such
// a result is written by code made for them, with nothing decided per value;
// any other by the writer chosen for each field.
constexpr odbc::FieldKind kAuditKinds[] = {odbc::FieldKind::Integer,  odbc::FieldKind::DateTime,
                                           odbc::FieldKind::Integer,  odbc::FieldKind::WideText,
                                           odbc::FieldKind::WideText, odbc::FieldKind::WideText};

void DumpLine::use(std::span<const odbc::ColumnValues* const> fields) {
  fields_.clear();
  for (const odbc::ColumnValues* values : fields) {
    switch (values->kind()) {
      case odbc::FieldKind::Integer: fields_.push_back({values, &writeValueOf<odbc::FieldKind::Integer>}); break;
      case odbc::FieldKind::DateTime: fields_.push_back({values, &writeValueOf<odbc::FieldKind::DateTime>}); break;
      case odbc::FieldKind::WideText: fields_.push_back({values, &writeValueOf<odbc::FieldKind::WideText>}); break;
      case odbc::FieldKind::Text: fields_.push_back({values, &writeValueOf<odbc::FieldKind::Text>}); break;
    }
  }
  // True only for exactly six fields whose kinds match the audit columns in order; std::equal with
  // both ranges also compares the counts.
  auditKinds_ = std::equal(fields_.begin(), fields_.end(), std::begin(kAuditKinds), std::end(kAuditKinds),
                           [](const Field& field, odbc::FieldKind kind) { return field.values->kind() == kind; });
  // Sets longest_ for the newly bound fields before any line is written.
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
      // A wide column's longest() is in bytes; dividing by sizeof(char16_t) gives code units, and
      // the encoder turns that into its own longest byte count.
      case odbc::FieldKind::WideText: longest += encoder_.longest(values.longest() / sizeof(char16_t)); break;
      case odbc::FieldKind::Text: longest += values.longest(); break;
    }
  }
  return longest;
}

template <odbc::FieldKind kind>
[[gnu::always_inline]] inline char* DumpLine::writeValue(const odbc::ColumnValues& values, std::size_t row, char* out,
                                                         unsigned& lossy) {
  // NULL writes nothing, so the field stays empty between its tabs.
  if (values.isNull(row)) return out;
  if constexpr (kind == odbc::FieldKind::Integer) {
    return writeDecimal(out, values.integer(row));
  } else if constexpr (kind == odbc::FieldKind::DateTime) {
    char* end = dates_.write(out, values.dateTime(row));
    // ASCII is the same in UTF-8 and in the target encoding, so only non-ASCII date text bound for
    // another encoding needs converting.
    if (dates_.wroteAscii() || encoder_.isUtf8()) return end;
    return inEncoding(out, end, lossy);
  } else if constexpr (kind == odbc::FieldKind::WideText) {
    bool replaced = false;
    out = encoder_.write(out, values.wideText(row), replaced);
    // `replaced` is a bool, so each value counts once however many characters it lost.
    lossy += replaced;
    return out;
  } else {
    std::string_view text = values.text(row);
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
  }
}

template <odbc::FieldKind kind>
char* DumpLine::writeValueOf(DumpLine& line, const odbc::ColumnValues& values, std::size_t row, char* out,
                             unsigned& lossy) {
  return line.writeValue<kind>(values, row, out, lossy);
}

// The fold writes each field in index order with its kind fixed in the template, then a tab; no
// writer pointer is followed.
template <odbc::FieldKind... kinds, std::size_t... field>
[[gnu::always_inline]] inline char* DumpLine::writeFields(char* out, std::size_t row, unsigned& lossy,
                                                          std::index_sequence<field...>) {
  ((out = writeValue<kinds>(*fields_[field].values, row, out, lossy), *out++ = '\t'), ...);
  return out;
}

[[gnu::always_inline]] inline char* DumpLine::writeAuditLine(char* out, std::size_t row, unsigned& lossy) {
  out = writeFields<kAuditKinds[0], kAuditKinds[1], kAuditKinds[2], kAuditKinds[3], kAuditKinds[4], kAuditKinds[5]>(
      out, row, lossy, std::make_index_sequence<std::size(kAuditKinds)>());
  // The last field's tab is overwritten by CR and LF follows, so the line ends in CR LF with no
  // trailing tab.
  out[-1] = '\r';
  *out++ = '\n';
  return out;
}

char* DumpLine::writeAnyLine(char* out, std::size_t row, unsigned& lossy) {
  for (const Field& field : fields_) {
    out = field.write(*this, *field.values, row, out, lossy);
    *out++ = '\t';
  }
  out[-1] = '\r';
  *out++ = '\n';
  return out;
}

char* DumpLine::write(char* out, std::size_t row) {
  unsigned lossy = 0;
  out = auditKinds_ ? writeAuditLine(out, row, lossy) : writeAnyLine(out, row, lossy);
  lossyValues_ += lossy;
  return out;
}

// The audit-or-any choice is made once per batch, not per row. Each line is written into the room
// that file.room(longest_) gives, and its end is then handed to wrote().
void DumpLine::write(sys::OutputFile& file, std::size_t rows) {
  unsigned lossy = 0;
  if (auditKinds_) {
    for (std::size_t row = 0; row < rows; ++row) file.wrote(writeAuditLine(file.room(longest_), row, lossy));
  } else {
    for (std::size_t row = 0; row < rows; ++row) file.wrote(writeAnyLine(file.room(longest_), row, lossy));
  }
  lossyValues_ += lossy;
}

// The UTF-8 text from `text` to `end` in the dump's encoding, which is
// another; no longer than before.
char* DumpLine::inEncoding(char* text, char* end, unsigned& lossy) {
  // ASCII text stays as written.
  if (std::all_of(text, end, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return end;
  std::u16string wide = base::utf16FromUtf8({text, static_cast<std::size_t>(end - text)});
  const std::size_t units = wide.size();
  wide.append(base::kAsciiBlock, u'\0');
  bool replaced = false;
  // The encoded text is written over the UTF-8 it came from, starting at the same place; this is
  // why the text was first decoded into `wide`.
  end = encoder_.write(text, {wide.data(), units}, replaced);
  lossy += replaced;
  return end;
}
