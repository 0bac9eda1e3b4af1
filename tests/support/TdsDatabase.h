#pragma once

#include "support/TdsServer.h"

#include <memory>
#include <string>
#include <vector>

class TdsConnection;

// The audit table as /startaudit makes it on the T-SQL server.
inline const std::string kCreateTdsEventAudit =
    "CREATE TABLE dbo.EventAudit (AuditID bigint IDENTITY(1, 1) NOT NULL CONSTRAINT PK_SecAudit PRIMARY KEY,"
    " AuditDate datetime NOT NULL CONSTRAINT DF_SecAudit_AuditDate DEFAULT (getdate()), EventID int NOT NULL,"
    " WinUser varchar(32) NULL, WinComputer varchar(15) NULL, LogonUser varchar(32) NULL)";

// About a million rows for the audit table above, by doubling one: more
// than the socket buffers hold, so the server is still sending while a dump
// of them runs.
inline const std::vector<std::string> kFillTdsEventAudit = [] {
  std::vector<std::string> statements = {
      "INSERT INTO dbo.EventAudit (AuditDate, EventID, WinUser, WinComputer, LogonUser)"
      " VALUES ('2026-12-01 08:00:00', 1, 'user', 'PC-1', 'logon')"};
  statements.insert(statements.end(), 20,
                    "INSERT INTO dbo.EventAudit (AuditDate, EventID, WinUser, WinComputer, LogonUser)"
                    " SELECT DATEADD(second, AuditID, AuditDate), EventID + 1, WinUser, WinComputer, LogonUser"
                    " FROM dbo.EventAudit");
  return statements;
}();

// A database of its own on the T-SQL server (TdsServer.h) for one test,
// owned by the login OrvaneProg, with dbo.System made and seeded by
// sample/tsql/orvane.sql; and a connection of the test's own to it as that
// login, kept until disconnect() (so SET options last). Every failure is a
// std::runtime_error saying what failed, but that of dropping the database
// at the end, which fails the test.
class TdsDatabase {
 public:
  static constexpr const char* kLogin = "OrvaneProg";
  // Characters a connection string would have to escape (FreeTDS reads a
  // braced value up to the first "}", so none of those).
  static constexpr const char* kPassword = "Orv4ne;Pr{og=1";

  explicit TdsDatabase(const TdsServer& server);
  ~TdsDatabase();  // drops it
  TdsDatabase(const TdsDatabase&) = delete;
  TdsDatabase& operator=(const TdsDatabase&) = delete;

  const std::string& name() const { return name_; }

  // T-SQL as OrvaneProg. A query answers one line per row, columns joined
  // by "|", NULL as "NULL", text as UTF-8.
  void execute(const std::string& sql);
  std::string select(const std::string& sql);
  // The key columns SQLPrimaryKeys reports for a dbo table, in key order.
  std::vector<std::string> primaryKey(const std::string& table);

  // Ends the test's connection, so that nothing of the test holds locks.
  void disconnect();
  // Ends every session on the database but the test's own, as an
  // administrator's KILL does.
  void endOtherSessions();

 private:
  void drop();
  TdsConnection& connection();
  TdsServer server_;
  std::string name_;
  std::unique_ptr<TdsConnection> connection_;
};

// odbcinst.ini's driver "FreeTDS Test", kept loaded to the end of a run so
// that a leak report can name it.
std::string freeTdsDriverEntry();
// odbc.ini with OrvaneCS on `database` of `server` through it; `keywords`
// are added lines such as "ClientCharset = UTF-8\n".
std::string tdsDataSource(const TdsServer& server, const std::string& database, const std::string& keywords = "");
