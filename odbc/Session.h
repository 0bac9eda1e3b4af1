#pragma once

#include "odbc/Handles.h"

#include <string_view>

namespace odbc {

// The link to the driver manager, which knows the defined data sources.
// Started by the first call that needs it.
class Session {
 public:
  SQLHENV environment();

  // Whether the driver manager knows a user or system data source of that
  // name, compared without regard to case.
  bool isAliasDefined(std::string_view name);

 private:
  EnvironmentHandle environment_;
};

}  // namespace odbc
