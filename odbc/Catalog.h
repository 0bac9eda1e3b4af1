#pragma once

#include "odbc/Statement.h"

#include <string>
#include <vector>

namespace odbc {

// What the driver's catalog says about a table's keys. `schema` may be
// empty for none; each call runs on `statement` and closes its cursor
// again.

// The columns of the table's primary key, in key order; none when it has
// no primary key.
std::vector<std::string> primaryKeyColumns(Statement& statement, const std::string& schema,
                                           const std::string& table);

// The columns of the first unique index the catalog lists for the table, in
// the index's order; none when it has no unique index.
std::vector<std::string> uniqueIndexColumns(Statement& statement, const std::string& schema,
                                            const std::string& table);

}  // namespace odbc
