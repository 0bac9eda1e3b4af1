#include "support/Expected.h"
#include "support/KestruneFixture.h"

using AuditSwitch = KestruneTest;

namespace {

RunOptions traceTo(const std::string& file) { return {.environment = {{"KESTRUNE_TRACE_SQL", file}}}; }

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
  EXPECT_EQ(query("SELECT * FROM System"), "1|Orvane|NULL\n2|Second row|1\n");
  EXPECT_EQ(readFile(path("trace.sql")), traced(kOpenSystem) + traced(kEditSystem) + traced(kPostSystem) + traced(kDropTable));
}

TEST_F(AuditSwitch, StopAuditTwiceClearsRevAgainThenReportsTheMissingTable) {
  createEventAudit();
  EXPECT_EQ(run({"/StopAudit"}).status, 0);
  dbo("UPDATE System SET Rev = 1 WHERE ID = 1");
  RunResult second = run({"/StopAudit"});
  EXPECT_EQ(second.status, 2);
  EXPECT_EQ(second.out, kBanner + "Error: [SQLite]no such table: dbo.EventAudit (1)\n");
  EXPECT_EQ(query("SELECT Rev FROM System WHERE ID = 1"), "NULL\n");
}

TEST_F(AuditSwitch, StatementRejectedPartWayLeavesNothingMade) {
  // SQLite itself rejects SQL Server's ALTER TABLE ... ADD CONSTRAINT; the
  // T-SQL suite has the same case with a clashing constraint name.
  dbo("UPDATE System SET Rev = 4 WHERE ID = 1");
  RunResult result = run({"/startaudit"}, traceTo(path("trace.sql")));
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, kBanner + "Error: [SQLite]near \"WITH\": syntax error (1)\n");
  EXPECT_EQ(readFile(path("trace.sql")),
            traced(kOpenSystem) + traced(kCreateTable) + traced(kAddPrimaryKey));
  EXPECT_EQ(query("SELECT count(*) FROM sqlite_master WHERE name = 'EventAudit'"), "0\n");
  EXPECT_EQ(query("SELECT Rev FROM System WHERE ID = 1"), "4\n");
}

TEST_F(AuditSwitch, StopAuditWithoutSystemTableDropsNothing) {
  dbo("DROP TABLE System");
  createEventAudit();
  RunResult result = run({"/stopaudit"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, kBanner + kClosedSystemTable);
  EXPECT_EQ(query("SELECT count(*) FROM sqlite_master WHERE name = 'EventAudit'"), "1\n");
}
