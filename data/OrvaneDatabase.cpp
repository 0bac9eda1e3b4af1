/*
 * Reaches the data source OrvaneCS through one session and database. That database asks
 * loginParameters for its login whenever it connects, and it feeds the audit switch and one
 * reusable query. Batches go through run, committed groups of work through inOneTransaction, and
 * row reads through rows.
 */
#include "data/OrvaneDatabase.h"

#include "base/Failure.h"
#include "odbc/Statement.h"
#include "odbc/Transaction.h"
#include "sys/SettingsFiles.h"

namespace data {
namespace {

constexpr const char* kTraceVariable = "KESTRUNE_TRACE_SQL";

}  // namespace

OrvaneDatabase::OrvaneDatabase(const Settings& settings)
    : settings_(settings),
      // Asked for the login each time a connection is made.
      database_(session_, kDataSource, [this] { return loginParameters(); }),
      revSwitch_(database_),
      query_(database_, "qryWork") {
  if (auto trace = sys::environmentValue(kTraceVariable)) database_.trace().setFile(*trace);
  database_.setQueryTimeout(settings_.DatabaseQueryTimeout);
}

odbc::LoginParameters OrvaneDatabase::loginParameters() const {
  // A missing password fails the connecting call that asked for the login, not the construction of
  // the database.
  if (!settings_.DatabasePassword) throw base::Failure(missingPasswordMessage());
  return {settings_.DatabaseUserName, *settings_.DatabasePassword, settings_.DatabaseLoginTimeout};
}

bool OrvaneDatabase::dataSourceDefined() { return session_.isAliasDefined(kDataSource); }

void OrvaneDatabase::open() { revSwitch_.open(); }

void OrvaneDatabase::run(std::initializer_list<const char*> lines) {
  std::string text;
  // Each line gets CR LF, so {"DROP TABLE x"} is sent as "DROP TABLE x\r\n".
  for (const char* line : lines) text.append(line).append("\r\n");
  odbc::Database::Use use(database_);
  odbc::Statement(database_).executeBatch(text);
}

void OrvaneDatabase::inOneTransaction(const std::function<void()>& work) {
  // If work throws, commit is never reached and the transaction leaves scope uncommitted.
  odbc::Transaction transaction(database_);
  work();
  transaction.commit();
}

odbc::Query& OrvaneDatabase::rows(std::initializer_list<const char*> lines) {
  query_.sql().assign(lines.begin(), lines.end());
  query_.open();
  return query_;
}

}  // namespace data
