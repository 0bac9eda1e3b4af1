#pragma once

#include <string>

// A tmpfs of its own, of `size` ("4m"), mounted at `where` (made if
// missing) for as long as it lives: a disk that fills up. Mounting needs
// root; where it fails, whyNotMounted() says why, for the test to skip.
class SmallFilesystem {
 public:
  SmallFilesystem(const std::string& where, const char* size);
  ~SmallFilesystem();
  SmallFilesystem(const SmallFilesystem&) = delete;
  SmallFilesystem& operator=(const SmallFilesystem&) = delete;

  const std::string& whyNotMounted() const { return whyNot_; }

 private:
  std::string where_, whyNot_;
};
