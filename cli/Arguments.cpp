/*
 * Drops every empty argument with erase-remove, keeping the others in order.
 */
#include "cli/Arguments.h"

#include <algorithm>

std::vector<std::string> nonEmptyArguments(std::vector<std::string> arguments) {
  arguments.erase(std::remove(arguments.begin(), arguments.end(), std::string()), arguments.end());
  return arguments;
}
