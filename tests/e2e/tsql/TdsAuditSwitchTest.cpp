/*
 * End-to-end tests of /startaudit against a T-SQL server. The checks cover the SQL trace order
 * (create table, primary key, default, then edit and post of the System row), the shape of the
 * resulting EventAudit table, and what System holds afterwards. When the table already exists or
 * Rev is missing, the run must exit with status 2 and leave nothing made or changed.
 */
#include "support/Expected.h"
#include "support/TdsFixture.h"
#include "support/TdsServerTexts.h"

// /startaudit and /stopaudit against a T-SQL server, as Orvane's
// administrators run them.
using TdsAuditSwitch = TdsTest;

namespace {

// The edit selects only the key and Rev, in key order, and the post updates Rev by SystemID alone.
const std::string kEditTdsSystem = "SELECT \"SystemID\", \"Rev\" FROM \"dbo\".\"System\" ORDER BY \"SystemID\"\n";
const std::string kPostTdsSystem = "UPDATE \"dbo\".\"System\" SET \"Rev\" = ? WHERE \"SystemID\" = ?\n";
const std::string kOtherRows = "1|Orvane|86|";
const char* const kEventAuditExists = "SELECT count(*) FROM sys.tables WHERE name = 'EventAudit'";

RunOptions traceTo(const std::string& file) { return {.environment = {{"KESTRUNE_TRACE_SQL", file}}}; }

}  // namespace

TEST_F(TdsAuditSwitch, StartAuditCreatesTheTableWithItsConstraintsThenSetsRev) {
  RunResult result = run({"/StartAudit"}, traceTo(path("trace.sql")));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, kBanner + "Auditing started.\n");
  EXPECT_EQ(result.err, "");
  // All three parts of the table are made before the System row is edited, so the switch is the
  // last step.
  EXPECT_EQ(readFile(path("trace.sql")), traced(kOpenSystem) + traced(kCreateTable) + traced(kAddPrimaryKey) +
                                             traced(kAddDefault) + traced(kEditTdsSystem) + traced(kPostTdsSystem));
  // Row 1's Rev becomes 1, while row 2 keeps its 7: only the first row in key order is written.
  EXPECT_EQ(select("SELECT * FROM dbo.System ORDER BY SystemID"), "1|Orvane|86|1\n2|Second row|1|7\n");

  // What Orvane writes: only EventID; the identity and the default give the rest.
  execute("INSERT INTO dbo.EventAudit (EventID) VALUES (42)");
  // AuditDate within 120 seconds of GETDATE() shows that the default filled it in, without
  // depending on the exact time.
  EXPECT_EQ(select("SELECT AuditID, EventID, WinUser, WinComputer, LogonUser,"
                   " CASE WHEN ABS(DATEDIFF(second, AuditDate, GETDATE())) < 120 THEN 'now' ELSE 'not now' END"
                   " FROM dbo.EventAudit"),
            "1|42|NULL|NULL|NULL|now\n");
  EXPECT_EQ(primaryKeyColumns("EventAudit"), std::vector<std::string>{"AuditID"});
  // The catalog gives each column's type, byte length, nullability and identity flag, in column
  // order.
  EXPECT_EQ(select("SELECT LOWER(c.name), t.name, c.max_length, c.is_nullable, c.is_identity FROM sys.columns c"
                   " JOIN sys.types t ON t.user_type_id = c.user_type_id"
                   " WHERE c.object_id = OBJECT_ID('dbo.EventAudit') ORDER BY c.column_id"),
            "auditid|bigint|8|0|1\nauditdate|datetime|8|0|0\neventid|int|4|0|0\n"
            "winuser|varchar|32|1|0\nwincomputer|varchar|15|1|0\nlogonuser|varchar|32|1|0\n");
}

TEST_F(TdsAuditSwitch, StartAuditTwiceReportsTheExistingTableAndChangesNothing) {
  ASSERT_EQ(run({"/StartAudit"}).status, 0);
  execute("INSERT INTO dbo.EventAudit (EventID) VALUES (1)");
  execute("UPDATE dbo.System SET Rev = 9 WHERE SystemID = 1");
  RunResult second = run({"/StartAudit"}, traceTo(path("trace.sql")));
  EXPECT_EQ(second.status, 2);
  // The second run stops at the failed create; the trace shows nothing after it.
  EXPECT_EQ(second.out, kBanner + "Error: " + server_says::kEventAuditExists + "\n");
  EXPECT_EQ(readFile(path("trace.sql")), traced(kOpenSystem) + traced(kCreateTable));
  EXPECT_EQ(select("SELECT count(*) FROM dbo.EventAudit"), "1\n");
  EXPECT_EQ(primaryKeyColumns("EventAudit"), std::vector<std::string>{"AuditID"});
  // Rev keeps the 9 set between the runs, so the second run never reached its switch.
  EXPECT_EQ(select("SELECT Rev FROM dbo.System WHERE SystemID = 1"), "9\n");
}

TEST_F(TdsAuditSwitch, EmptySystemTableGetsARowWithOnlyRevSet) {
  execute("DELETE FROM dbo.System");
  RunResult result = run({"/StartAudit"}, traceTo(path("trace.sql")));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, kBanner + "Auditing started.\n");
  // The new row's SystemID is 3, not 1, because the identity does not reuse the values of the
  // deleted rows.
  EXPECT_EQ(select("SELECT * FROM dbo.System"), "3|NULL|NULL|1\n");
  EXPECT_NE(readFile(path("trace.sql")).find("INSERT INTO \"dbo\".\"System\" (\"Rev\") VALUES (?)\n"),
            std::string::npos);
}

TEST_F(TdsAuditSwitch, WithoutRevStartAuditLeavesNothingMade) {
  execute("ALTER TABLE dbo.System DROP COLUMN Rev");
  RunResult start = run({"/startaudit"}, traceTo(path("trace.sql")));
  EXPECT_EQ(start.status, 2);
  EXPECT_EQ(start.out, kBanner + kClosedSystemTable);
  EXPECT_EQ(readFile(path("trace.sql")),
            traced(kOpenSystem) + traced(kCreateTable) + traced(kAddPrimaryKey) + traced(kAddDefault));
  EXPECT_EQ(select(kEventAuditExists), "0\n");
}
