#pragma once

#include <string>

// Texts of the Windows cases, as this machine's side of Wine sees them.

// `text` with each line ended the Windows way, CR LF.
inline std::string windowsLines(const std::string& text) {
  std::string lines;
  for (char c : text) {
    if (c == '\n') lines.push_back('\r');
    lines.push_back(c);
  }
  return lines;
}

// The name Wine's programs know a file of this machine by: drive Z: is its
// root.
inline std::string windowsPath(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

// `text` as one word of a shell script; it holds no single quote.
inline std::string shellWord(const std::string& text) { return "'" + text + "'"; }

// The letters of a file's attributes in what Wine's attrib shows for it
// (the letters, then the name): "A" for a plain file, "AH" for a hidden one.
inline std::string attributeLetters(const std::string& shown) {
  std::string letters;
  for (char c : shown.substr(0, shown.find(":\\") - 1)) {
    if (c != ' ') letters.push_back(c);
  }
  return letters;
}
