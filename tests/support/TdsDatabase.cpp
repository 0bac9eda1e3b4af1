/*
 * Creates a per-test database named from the process id and a process-wide counter, seeds it from
 * the sample script, and opens the test's own connection lazily on first use. Dropping disconnects
 * first, so the test's own session does not hold the database open.
 */
#include "support/TdsDatabase.h"

#include "support/SampleScript.h"
#include "support/TdsConnection.h"
#include "support/TdsProvisioning.h"

#include <atomic>
#include <gtest/gtest.h>
#include <unistd.h>

TdsDatabase::TdsDatabase(const TdsServer& server) : server_(server) {
  static std::atomic<int> counter{0};
  // For example, the second database made in process 4242 is kestrune_t4242_2.
  name_ = "kestrune_t" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
  provisionDatabase(server_, name_, kLogin, kPassword);
  try {
    for (const std::string& statement : sampleStatements("tsql/orvane.sql")) execute(statement);
  } catch (const std::exception&) {
    // A seeding failure still drops the half-made database before the error propagates.
    drop();
    throw;
  }
}

TdsDatabase::~TdsDatabase() {
  try {
    drop();
  } catch (const std::exception& failure) {
    // A destructor must not throw, so the failure is reported to the running test instead.
    ADD_FAILURE() << "dropping the test database: " << failure.what();
  }
}

TdsConnection& TdsDatabase::connection() {
  if (!connection_) connection_ = std::make_unique<TdsConnection>(server_, name_, kLogin, kPassword);
  return *connection_;
}

void TdsDatabase::execute(const std::string& sql) { connection().run(sql, false); }

std::string TdsDatabase::select(const std::string& sql) { return connection().run(sql, true); }

std::vector<std::string> TdsDatabase::primaryKey(const std::string& table) { return connection().primaryKey(table); }

void TdsDatabase::disconnect() { connection_.reset(); }

void TdsDatabase::endOtherSessions() {
  std::string own = select("SELECT @@SPID");
  // select answers "57\n"; cutting the newline lets the id go straight into SQL.
  own.erase(own.find_last_not_of('\n') + 1);
  TdsConnection admin(server_, "master", server_.adminUser, server_.adminPassword);
  std::string sessions = admin.run(
      "SELECT DISTINCT spid FROM sys.sysprocesses WHERE dbid = DB_ID(" + unicodeLiteral(name_) + ") AND spid <> " + own,
      true);
  // Each line of the administrator's result holds one session id.
  for (std::size_t at = 0, end; (end = sessions.find('\n', at)) != std::string::npos; at = end + 1) {
    try {
      admin.run("KILL " + sessions.substr(at, end - at), false);
    } catch (const std::exception&) {
      // Gone by itself since it was listed.
    }
  }
}

void TdsDatabase::drop() {
  disconnect();
  dropDatabase(server_, name_);
}

std::string freeTdsDriverEntry() { return "[FreeTDS Test]\nDriver = " FREETDS_ODBC_DRIVER "\nDontDLClose = 1\n"; }

std::string tdsDataSource(const TdsServer& server, const std::string& database, const std::string& keywords) {
  return "[OrvaneCS]\n"
         "Driver = FreeTDS Test\n"
         "Server = " + server.host + "\n"
         "Port = " + server.port + "\n"
         "Database = " + database + "\n"
         "TDS_Version = 7.4\n" + keywords;
}
