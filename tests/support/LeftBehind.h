#pragma once

#include <string>
#include <vector>

using Names = std::vector<std::string>;

// The names in a directory, sorted, without "." and "..".
Names namesIn(const std::string& directory);

// What a run left in `directory` that it should have removed, such as a
// dump's temporary file: every name there but those in `kept`, hidden ones
// included; sorted, empty when nothing was left.
Names filesLeftIn(const std::string& directory, const Names& kept = {});
