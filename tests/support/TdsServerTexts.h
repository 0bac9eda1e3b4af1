#pragma once

#include <string>

// What the T-SQL server of the test kit says where Microsoft SQL Server
// would say something else: its error texts are PostgreSQL's, with names
// lower-cased. Against a real SQL Server these
// are the lines to change; everything else the TDS suites assert holds for
// both.
namespace server_says {

inline const std::string kPrefix = "[FreeTDS][SQL Server]";
// While connecting, unixODBC puts its own name first.
inline const std::string kConnectPrefix = "[unixODBC]" + kPrefix;

// CREATE TABLE of a table that exists.
inline const std::string kEventAuditExists = kPrefix + "relation \"eventaudit\" already exists";
// ADD CONSTRAINT with a name another object has.
inline const std::string kPrimaryKeyNameTaken = kPrefix + "relation \"pk_secaudit\" already exists";
// DROP TABLE of a table that is not there.
inline const std::string kNoEventAuditToDrop = kPrefix + "table \"eventaudit\" does not exist";
// SELECT from a table that is not there.
inline const std::string kNoEventAuditToRead = kPrefix + "relation \"eventaudit\" does not exist";
// dbo.System without the column Rev.
inline const std::string kNoRevColumn = kPrefix + "column \"rev\" does not exist";
// A login the server refuses, then FreeTDS's own record.
inline const std::string kLoginFailed =
    kConnectPrefix + "Login failed for user \"orvaneprog\"\r\n" + kConnectPrefix + "Unable to connect to data source";
// A statement that ran past the query timeout (FreeTDS's own words).
inline const std::string kQueryTimeout = kPrefix + "Timeout expired";
// The session ended by the server while rows were coming (FreeTDS's words).
inline const std::string kConnectionLost = kPrefix + "Unexpected EOF from the server";
// Whether a statement that waits for a lock is cancelled when the client
// sends a cancel (a TDS attention). SQL Server cancels it; this server goes
// on waiting, and carries the statement out once the lock is free.
inline constexpr bool kCancelsAStatementWaitingForALock = false;
// A database in the data source that the server does not have.
inline const std::string kNoSuchDatabase =
    kConnectPrefix + "database \"nosuchdb\" does not exist\r\n" + kConnectPrefix + "Unable to connect to data source";

}  // namespace server_says
