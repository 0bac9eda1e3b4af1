#include "support/LeftBehind.h"

#include <algorithm>
#include <dirent.h>

Names filesLeftIn(const std::string& directory, const Names& kept) {
  Names left;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != ".." && std::find(kept.begin(), kept.end(), name) == kept.end()) left.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(left.begin(), left.end());
  return left;
}
