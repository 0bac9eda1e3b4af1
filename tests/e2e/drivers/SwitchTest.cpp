/*
 * Runs /StartAudit and /StopAudit against each driver's database and checks the exit status,
 * printed output, SQL trace and the tables left behind. Anything that differs between the two
 * databases comes from dialect(): the key column of dbo.System, the count query and the expected
 * error texts. That keeps each test body the same for both drivers. traceTo lets a test compare
 * the statements a run sent, in order, with the expected ones.
 */
#include "support/DriverFixture.h"
#include "support/Expected.h"

// /StartAudit and /StopAudit where both drivers' databases behave alike.
using Switch = DriverTest;
INSTANTIATE_ON_EACH_DRIVER(Switch);

namespace {

// Builds run options that set only the trace variable, so the file named here collects the run's
// statements in the form traced() produces.
RunOptions traceTo(const std::string& file) { return {.environment = {{"KESTRUNE_TRACE_SQL", file}}}; }

}  // namespace

// The expected trace fixes the order: System is opened, edited and posted before the audit table
// is dropped. Only the first System row changes, its Rev becoming NULL, while the second keeps its
// 7.
TEST_P(Switch, StopAuditDropsTheRecordedAuditAfterClearingRev) {
  createAuditTable();
  insertAuditRows("(1, '2026-12-01 08:00:00', 3, 'u', 'c', 'l'), (2, '2026-12-01 08:00:01', 4, 'u2', NULL, NULL)");
  sql("UPDATE dbo.System SET Rev = 1 WHERE " + dialect().systemKey + " = 1");
  RunResult result = run({"/StopAudit"}, traceTo(path("trace.sql")));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, kBanner + "Auditing stopped.\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readFile(path("trace.sql")),
            traced(kOpenSystem) + traced(dialect().editSystem) + traced(dialect().postSystem) + traced(kDropTable));
  EXPECT_EQ(rows(dialect().countEventAudit), "0\n");
  EXPECT_EQ(rows("SELECT * FROM dbo.System ORDER BY " + dialect().systemKey), dialect().systemRows("NULL", "7"));
}

// The first run drops the table and Rev is then set to 1 by hand. The second run still clears Rev
// to NULL before it fails on the drop with status 2 and the dialect's missing-table message.
TEST_P(Switch, StopAuditTwiceClearsRevAgainThenReportsTheMissingTable) {
  createAuditTable();
  EXPECT_EQ(run({"/StopAudit"}).status, 0);
  sql("UPDATE dbo.System SET Rev = 1 WHERE " + dialect().systemKey + " = 1");
  RunResult second = run({"/StopAudit"});
  EXPECT_EQ(second.status, 2);
  EXPECT_EQ(second.out, kBanner + "Error: " + dialect().noEventAuditToDrop + "\n");
  EXPECT_EQ(rows("SELECT * FROM dbo.System ORDER BY " + dialect().systemKey), dialect().systemRows("NULL", "7"));
}

// The trace stops at the primary key step. The dialect's count for EventAudit gives 0 and Rev
// keeps its 4, so nothing is written to System after the refusal.
TEST_P(Switch, RejectedPrimaryKeyLeavesNothingMadeAndSendsNoDefault) {
  if (!dialect().refusePrimaryKey.empty()) sql(dialect().refusePrimaryKey);
  sql("UPDATE dbo.System SET Rev = 4 WHERE " + dialect().systemKey + " = 1");
  RunResult result = run({"/startaudit"}, traceTo(path("trace.sql")));
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, kBanner + "Error: " + dialect().primaryKeyRefused + "\n");
  EXPECT_EQ(readFile(path("trace.sql")), traced(kOpenSystem) + traced(kCreateTable) + traced(kAddPrimaryKey));
  EXPECT_EQ(rows(dialect().countEventAudit), "0\n");
  EXPECT_EQ(rows("SELECT Rev FROM dbo.System WHERE " + dialect().systemKey + " = 1"), "4\n");
}

// With no Rev column the run fails with status 2. Standard error carries an error prefixed by the
// program name, standard output carries the closed-table line, and the audit table is still
// counted.
TEST_P(Switch, WithoutRevStopAuditDropsNothing) {
  sql("ALTER TABLE dbo.System DROP COLUMN Rev");
  createAuditTable();
  RunResult result = run({"/stopaudit"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, programName() + ": " + dialect().noRevColumn);
  EXPECT_EQ(result.out, kBanner + kClosedSystemTable);
  EXPECT_EQ(rows(dialect().countEventAudit), "1\n");
}
