#pragma once

#include <map>
#include <string>
#include <vector>

// The statements of one of sample/'s SQL files (sample/tsql/orvane.sql),
// which scripts/demo-tsql runs too: one a line, comment lines ("--") and
// empty ones left out, each $(NAME) replaced by values[NAME]. A value
// holding ' or ] is refused, as is a file that cannot be read or a name
// without a value: std::runtime_error.
std::vector<std::string> sampleStatements(const std::string& file, const std::map<std::string, std::string>& values = {});
