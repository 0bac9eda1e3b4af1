#include "sys/DataSourceBitness.h"

namespace sys {

// unixODBC has one set of data sources for every program.
std::optional<std::string> dataSourceOfOtherBitness(std::string_view) { return std::nullopt; }

}  // namespace sys
