#pragma once

#include <string>
#include <string_view>

namespace base {

// Text that may start with a byte-order mark, as UTF-8, the way Windows
// editors write it: after the mark of UTF-8 the rest as it is; after the
// mark of UTF-16, little-endian (Notepad's "Unicode", PowerShell 5.1's >)
// or big-endian, the rest decoded, with U+FFFD for what is no UTF-16. Text
// without a mark is returned as it is.
std::string utf8OfMarkedText(std::string_view bytes);

}  // namespace base
