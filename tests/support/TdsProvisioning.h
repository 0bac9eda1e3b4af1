#pragma once

#include "support/TdsServer.h"

#include <string>

// Each TDS test's database on the server, made and dropped one at a time:
// the server's logins are shared between the tests running side by side.
// With the server's provision command when it names one, else as the admin
// login with sample/tsql/provision.sql and drop.sql, which scripts/demo-tsql
// runs too. A failure is a std::runtime_error saying what failed.

// A new database owned by `login`, which logs in with `password`.
void provisionDatabase(const TdsServer& server, const std::string& database, const std::string& login,
                       const std::string& password);

void dropDatabase(const TdsServer& server, const std::string& database);
