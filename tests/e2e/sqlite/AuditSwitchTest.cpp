/*
 * Checks on SQLite that /StopAudit, finding no System table, exits with status 2 and leaves
 * EventAudit in place.
 */
#include "support/Expected.h"
#include "support/KestruneFixture.h"

using AuditSwitch = KestruneTest;

TEST_F(AuditSwitch, StopAuditWithoutSystemTableDropsNothing) {
  dbo("DROP TABLE System");
  createEventAudit();
  RunResult result = run({"/stopaudit"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, kBanner + kClosedSystemTable);
  EXPECT_EQ(query("SELECT count(*) FROM sqlite_master WHERE name = 'EventAudit'"), "1\n");
}
