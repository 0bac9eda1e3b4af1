/*
 * End-to-end tests of the /StartAudit and /StopAudit switches against a SQLite database that the
 * fixture prepares. Each test shapes the tables through dbo and query, runs the tool, and then
 * checks exit status, output, the SQL trace file and the rows left behind. Together they fix the
 * order of steps: starting creates the audit table and its two constraints before it sets Rev, and
 * stopping clears Rev before it drops the table. A step that fails part-way leaves earlier steps
 * in place, and each failure ends with status 2.
 */
#include "support/Expected.h"
#include "support/KestruneFixture.h"

using AuditSwitch = KestruneTest;

namespace {

// Makes the tool write every statement it sends to file; in the tests that also set sqlServerDdl,
// the constraint statements end up in AcceptedDdl instead of being run by SQLite.
RunOptions traceTo(const std::string& file, bool sqlServerDdl = false) {
  return {.sqlServerDdl = sqlServerDdl, .environment = {{"KESTRUNE_TRACE_SQL", file}}};
}

}  // namespace

TEST_F(AuditSwitch, StopAuditDropsTheRecordedAuditAfterClearingRev) {
  createEventAudit();
  dbo("INSERT INTO EventAudit VALUES (1, '2026-12-01 08:00:00', 3, 'u', 'c', 'l')");
  dbo("UPDATE System SET Rev = 1");
  RunResult result = run({"/StopAudit"}, traceTo(path("trace.sql")));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kBanner + "Auditing stopped.\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(query("SELECT count(*) FROM sqlite_master WHERE name = 'EventAudit'"), "0\n");
  // The UPDATE set Rev to 1 on both rows, yet only the first comes back NULL, so stopping clears
  // Rev in that one row alone.
  EXPECT_EQ(query("SELECT * FROM System"), "1|Orvane|NULL\n2|Second row|1\n");
  // The trace gives the order: open System, post to it, then drop the audit table.
  EXPECT_EQ(readFile(path("trace.sql")), traced(kOpenSystem) + traced(kPostSystem) + traced(kDropTable));
}

TEST_F(AuditSwitch, StopAuditTwiceClearsRevAgainThenReportsTheMissingTable) {
  createEventAudit();
  EXPECT_EQ(run({"/StopAudit"}).status, 0);
  // Rev is set again after the first stop dropped the table, so the second run meets a cleared
  // table but a set Rev.
  dbo("UPDATE System SET Rev = 1 WHERE ID = 1");
  RunResult second = run({"/StopAudit"});
  EXPECT_EQ(second.status, 2);
  EXPECT_EQ(second.out, kBanner + "Error: [SQLite]no such table: dbo.EventAudit (1)\n");
  // Rev is NULL even though the drop failed, so clearing Rev takes effect before the drop is
  // tried.
  EXPECT_EQ(query("SELECT Rev FROM System WHERE ID = 1"), "NULL\n");
}

TEST_F(AuditSwitch, StartAuditCreatesTheTableThenSetsRev) {
  RunResult result = run({"/StartAudit"}, traceTo(path("trace.sql"), true));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kBanner + "Auditing started.\n");
  EXPECT_EQ(result.err, "");
  // The audit table and both constraints come before the System post, so Rev is set only once the
  // table is complete.
  EXPECT_EQ(readFile(path("trace.sql")), traced(kOpenSystem) + traced(kCreateTable) +
                                             traced(kAddPrimaryKey) + traced(kAddDefault) +
                                             traced(kPostSystem));
  // CREATE TABLE ran on SQLite for real; the two constraints reached the
  // stand-in for SQL Server, in order and unchanged.
  EXPECT_EQ(query("SELECT name FROM pragma_table_info('EventAudit') ORDER BY cid"),
            "AuditID\nAuditDate\nEventID\nWinUser\nWinComputer\nLogonUser\n");
  // The two constraint statements are recorded in the order they were sent.
  EXPECT_EQ(query("SELECT Statement FROM AcceptedDdl ORDER BY Number"),
            kAddPrimaryKey + "\n" + kAddDefault + "\n");
  EXPECT_EQ(query("SELECT * FROM System"), "1|Orvane|1\n2|Second row|7\n");
}

// The second start stops at CREATE TABLE: the trace ends there, AcceptedDdl keeps only the first
// run's two rows, the inserted audit row survives, and Rev stays 9.
TEST_F(AuditSwitch, StartAuditTwiceReportsTheExistingTableAndChangesNothing) {
  ASSERT_EQ(run({"/StartAudit"}, {.sqlServerDdl = true}).status, 0);
  dbo("INSERT INTO EventAudit (AuditID, AuditDate, EventID) VALUES (1, '2026-12-01', 1)");
  dbo("UPDATE System SET Rev = 9 WHERE ID = 1");
  RunResult second = run({"/StartAudit"}, traceTo(path("trace.sql"), true));
  EXPECT_EQ(second.status, 2);
  EXPECT_EQ(second.out, kBanner + "Error: [SQLite]table [EventAudit] already exists (1)\n");
  EXPECT_EQ(readFile(path("trace.sql")), traced(kOpenSystem) + traced(kCreateTable));
  EXPECT_EQ(query("SELECT count(*) FROM AcceptedDdl"), "2\n");
  EXPECT_EQ(query("SELECT count(*) FROM EventAudit"), "1\n");
  EXPECT_EQ(query("SELECT Rev FROM System WHERE ID = 1"), "9\n");
}

// The lower-case switch is accepted as well. Nothing is rolled back: the table made by CREATE
// TABLE remains and Rev keeps 4, because the failure comes before the System post.
TEST_F(AuditSwitch, StatementRejectedPartWayLeavesTheTableAndRev) {
  // SQLite itself rejects SQL Server's ALTER TABLE ... ADD CONSTRAINT.
  dbo("UPDATE System SET Rev = 4 WHERE ID = 1");
  RunResult result = run({"/startaudit"}, traceTo(path("trace.sql")));
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, kBanner + "Error: [SQLite]near \"WITH\": syntax error (1)\n");
  EXPECT_EQ(readFile(path("trace.sql")),
            traced(kOpenSystem) + traced(kCreateTable) + traced(kAddPrimaryKey));
  EXPECT_EQ(query("SELECT count(*) FROM sqlite_master WHERE name = 'EventAudit'"), "1\n");
  EXPECT_EQ(query("SELECT Rev FROM System WHERE ID = 1"), "4\n");
}

// With System gone, the run starts with a plain SELECT of Rev instead of kOpenSystem. The table
// and both constraints are still created, and the failure is reported only afterwards.
TEST_F(AuditSwitch, StartAuditWithoutSystemTableCreatesTheTableThenFails) {
  dbo("DROP TABLE System");
  RunResult result = run({"/startaudit"}, traceTo(path("trace.sql"), true));
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, kBanner + kClosedSystemTable);
  // Without the table the catalog knows no key to order by.
  EXPECT_EQ(readFile(path("trace.sql")), traced("SELECT \"Rev\" FROM \"dbo\".\"System\"\n") +
                                             traced(kCreateTable) + traced(kAddPrimaryKey) +
                                             traced(kAddDefault));
  EXPECT_EQ(query("SELECT count(*) FROM AcceptedDdl"), "2\n");
}

// When System is missing, stopping fails before the drop, so the audit table is still there.
TEST_F(AuditSwitch, StopAuditWithoutSystemTableDropsNothing) {
  dbo("DROP TABLE System");
  createEventAudit();
  RunResult result = run({"/stopaudit"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, kBanner + kClosedSystemTable);
  EXPECT_EQ(query("SELECT count(*) FROM sqlite_master WHERE name = 'EventAudit'"), "1\n");
}

TEST_F(AuditSwitch, TheTraceNeverHoldsThePassword) {
  RunResult result = run({"/StartAudit"}, traceTo(path("trace.sql"), true));
  ASSERT_EQ(result.status, 0);
  // Output, errors and trace are searched together, so the string turning up in any one of them
  // fails the test.
  EXPECT_EQ((result.out + result.err + readFile(path("trace.sql"))).find("test-secret"), std::string::npos);
}
