#pragma once

#include <optional>
#include <string>

// The T-SQL server the TDS suites run against, as the environment names it:
//   KESTRUNE_TEST_TDS_SERVER, KESTRUNE_TEST_TDS_PORT (default 1433),
//   KESTRUNE_TEST_TDS_ADMIN_USER, KESTRUNE_TEST_TDS_ADMIN_PASSWORD: a login
//     that may create databases and logins;
//   KESTRUNE_TEST_TDS_PROVISION (optional): a command run as
//     "CMD DATABASE LOGIN PASSWORD" to make each test's database and
//     "CMD --drop DATABASE" to drop it, for a server that needs more than
//     T-SQL for that (the test kit's provision script);
//   KESTRUNE_TEST_TDS_TLS=1: the server offers TLS.
// None when they name no server or FreeTDS is not installed.
struct TdsServer {
  std::string host, port, adminUser, adminPassword, provision;
  bool tls = false;

  static std::optional<TdsServer> fromEnvironment();
  static const char* const kNotConfigured;
};
