#pragma once

#include <string_view>

namespace sys {

// The application-level display of a failure that nothing else reports.
// It never ends the run.
void showException(std::string_view title, std::string_view message) noexcept;

}  // namespace sys
