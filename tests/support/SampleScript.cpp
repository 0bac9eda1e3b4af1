/*
 * Reads a sample SQL file line by line into statements and substitutes $(NAME) placeholders from a
 * map. Values are screened first, because they sit unescaped inside bracketed names and N''
 * literals.
 */
#include "support/SampleScript.h"

#include <fstream>
#include <stdexcept>

std::vector<std::string> sampleStatements(const std::string& file, const std::map<std::string, std::string>& values) {
  for (const auto& [name, value] : values) {
    // Put between [ ] and in N' ' as they stand.
    if (value.find_first_of("']") != std::string::npos) throw std::runtime_error(name + " holds ' or ]");
  }
  std::ifstream in(std::string(KESTRUNE_SAMPLE_DIR "/") + file);
  if (!in) throw std::runtime_error("cannot read sample/" + file);
  std::vector<std::string> statements;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.rfind("--", 0) == 0) continue;
    // Each pass replaces the first placeholder and searches again from the line's start. For
    // example, with DATABASE=db, "USE [$(DATABASE)]" becomes "USE [db]".
    for (std::size_t at; (at = line.find("$(")) != std::string::npos;) {
      std::size_t end = line.find(')', at);
      auto value = values.find(line.substr(at + 2, end - at - 2));
      if (end == std::string::npos || value == values.end()) {
        throw std::runtime_error("sample/" + file + ": no value for " + line.substr(at, end - at + 1));
      }
      line.replace(at, end - at + 1, value->second);
    }
    statements.push_back(line);
  }
  return statements;
}
