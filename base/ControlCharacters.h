#pragma once

#include <string>
#include <string_view>

namespace base {

// Text for a terminal, with its control characters shown as \xHH: the C0
// controls, DEL, and the C1 controls in UTF-8 (C2 80 to C2 9F), so that
// what a file or a name holds cannot move the cursor, recolour the screen
// or retitle the window. Everything else, UTF-8 included, is kept.
std::string withControlsEscaped(std::string_view text);

}  // namespace base
