#pragma once

#include <string_view>

// The usage text, one console line per entry.
extern const std::string_view kUsageLines[13];

void ShowUsage();
