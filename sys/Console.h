#pragma once

#include <string_view>

namespace sys {

// Makes sure the three standard descriptors are taken before anything else
// opens a file: a closed standard output must stay unwritable, not become the
// next file the process (or an ODBC driver) opens. A write to a pipe whose
// reader is gone fails instead of ending the process.
void prepareStandardStreams() noexcept;

// Writes `text` and a line break to standard output and checks the result;
// a failed write raises an IoFailure.
void writeConsoleLine(std::string_view text);

// Best-effort writes to standard error: whatever can be written is.
void writeError(std::string_view text) noexcept;
void writeErrorLine(std::string_view text) noexcept;

bool errorStreamIsTerminal() noexcept;

}  // namespace sys
