/*
 * Reads the settings of the T-SQL server for the TDS suites from the environment. variable()
 * treats an unset variable and an empty one alike. fromEnvironment() gives none unless the host,
 * the admin user and the admin password are all set and the FREETDS_ODBC_DRIVER string is not
 * empty.
 */
#include "support/TdsServer.h"

#include <cstdlib>

const char* const TdsServer::kNotConfigured =
    "no T-SQL server configured: set KESTRUNE_TEST_TDS_SERVER, KESTRUNE_TEST_TDS_PORT, "
    "KESTRUNE_TEST_TDS_ADMIN_USER and KESTRUNE_TEST_TDS_ADMIN_PASSWORD (see README)";

namespace {

std::string variable(const char* name, const char* fallback = "") {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

}  // namespace

std::optional<TdsServer> TdsServer::fromEnvironment() {
  TdsServer server;
  server.host = variable("KESTRUNE_TEST_TDS_SERVER");
  server.port = variable("KESTRUNE_TEST_TDS_PORT", "1433");
  server.adminUser = variable("KESTRUNE_TEST_TDS_ADMIN_USER");
  server.adminPassword = variable("KESTRUNE_TEST_TDS_ADMIN_PASSWORD");
  server.provision = variable("KESTRUNE_TEST_TDS_PROVISION");
  // Only the exact text "1" turns TLS on; any other value leaves it off.
  server.tls = variable("KESTRUNE_TEST_TDS_TLS") == "1";
  if (server.host.empty() || server.adminUser.empty() || server.adminPassword.empty()) return std::nullopt;
  if (std::string(FREETDS_ODBC_DRIVER).empty()) return std::nullopt;
  return server;
}
