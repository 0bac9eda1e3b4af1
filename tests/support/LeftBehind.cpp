/*
 * Lists a directory's entries and subtracts the names a test expects to stay. A directory that
 * cannot be opened reads as empty, so nothing is reported as left.
 */
#include "support/LeftBehind.h"

#include <algorithm>
#include <dirent.h>

Names namesIn(const std::string& directory) {
  Names names;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  // Sorting removes the dependence on readdir's order, so results compare as plain vectors.
  std::sort(names.begin(), names.end());
  return names;
}

Names filesLeftIn(const std::string& directory, const Names& kept) {
  Names left = namesIn(directory);
  std::erase_if(left, [&](const std::string& name) { return std::find(kept.begin(), kept.end(), name) != kept.end(); });
  return left;
}
