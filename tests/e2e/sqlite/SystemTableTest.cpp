/*
 * End-to-end tests, against SQLite, of how /stopaudit finds, edits and posts the System row. Each
 * test shapes dbo.System, creates the audit table with createEventAudit, runs the program, and
 * then checks three things: the banner output, the rows left in System, and, where
 * KESTRUNE_TRACE_SQL names a file, the statements issued. A successful run traces open, edit, post
 * and then drop. A post that fails exits with status 2 and leaves System unchanged, with
 * EventAudit still present.
 */
#include "support/Expected.h"
#include "support/KestruneFixture.h"

// How tblSystem finds, edits and posts its row, seen through /stopaudit,
// which sets Rev to NULL and posts before it drops the audit table.
using SystemTable = KestruneTest;

TEST_F(SystemTable, PostWritesOnlyRevOfTheFirstRowInKeyOrder) {
  dbo("DELETE FROM System");
  // The rows go in out of key order, so the row that is changed (ID 3) can only have been chosen
  // as the lowest key, not as the first one inserted.
  dbo("INSERT INTO System VALUES (5, 'five', 5), (3, 'three', 3), (4, 'four', 4)");
  createEventAudit();
  RunResult result = run({"/stopaudit"}, {.environment = {{"KESTRUNE_TRACE_SQL", path("trace.sql")}}});
  EXPECT_EQ(result.out, kBanner + "Auditing stopped.\n");
  // Only row 3 changed, and only its Rev column. Name and the other rows' Rev values stay as they
  // were.
  EXPECT_EQ(query("SELECT * FROM System ORDER BY ID"), "3|three|NULL\n4|four|4\n5|five|5\n");
  // The whole trace is compared, so no statements other than these four may appear, and the drop
  // must come after the post.
  EXPECT_EQ(readFile(path("trace.sql")),
            traced(kOpenSystem) + traced(kEditSystem) + traced(kPostSystem) + traced(kDropTable));
}

TEST_F(SystemTable, KeyMayBeAUniqueIndexOfSeveralColumns) {
  dbo("DROP TABLE System");
  dbo("CREATE TABLE System (Site text NOT NULL, Seq int NOT NULL, Rev int, Note text)");
  // The index lists Seq before Site, so the key order is (Seq, Site). That puts ('a', 0) first,
  // even though 'b' was inserted first.
  dbo("CREATE UNIQUE INDEX SystemKey ON System (Seq, Site)");
  dbo("INSERT INTO System VALUES ('b', 1, 1, 'first'), ('a', 1, 1, 'also first'), ('a', 0, 1, 'zero')");
  createEventAudit();
  RunResult result = run({"/stopaudit"}, {.environment = {{"KESTRUNE_TRACE_SQL", path("trace.sql")}}});
  EXPECT_EQ(result.out, kBanner + "Auditing stopped.\n");
  EXPECT_EQ(query("SELECT Site, Seq, Rev, Note FROM System ORDER BY Seq, Site"),
            "a|0|NULL|zero\na|1|1|also first\nb|1|1|first\n");
  // The WHERE clause names the index columns in the index's order, with one placeholder for each.
  EXPECT_NE(readFile(path("trace.sql")).find("UPDATE \"dbo\".\"System\" SET \"Rev\" = ? WHERE \"Seq\" = ? AND \"Site\" = ?\n"),
            std::string::npos);
}

TEST_F(SystemTable, EmptyTableGetsARowWithOnlyRevSet) {
  dbo("DROP TABLE System");
  dbo("CREATE TABLE System (ID integer PRIMARY KEY, Name text, Rev int)");
  createEventAudit();
  RunResult result = run({"/stopaudit"}, {.environment = {{"KESTRUNE_TRACE_SQL", path("trace.sql")}}});
  EXPECT_EQ(result.out, kBanner + "Auditing stopped.\n");
  // ID is an integer primary key, so the new row gets ID 1. Name stays NULL, and Rev is written as
  // NULL by /stopaudit.
  EXPECT_EQ(query("SELECT * FROM System"), "1|NULL|NULL\n");
  // The insert names only Rev, and SQLite fills in the key.
  EXPECT_NE(readFile(path("trace.sql")).find("INSERT INTO \"dbo\".\"System\" (\"Rev\") VALUES (?)\n"),
            std::string::npos);
}

TEST_F(SystemTable, RowThatCannotBeLocatedOrIsNotChangedFailsThePostAndNothingIsDropped) {
  struct Case {
    std::vector<std::string> setUp;
    const char* error;
    const char* rows;  // of System, which the post left as it was
  } cases[] = {
      {{"DROP TABLE System", "CREATE TABLE System (Name text, Rev int)", "INSERT INTO System VALUES ('only', 1)"},
       "Error: tblSystem: dbo.System has neither a primary key nor a unique index, so its row cannot be located "
       "for the update\n",
       "only|1\n"},
      {{"UPDATE System SET Rev = 1", "CREATE TRIGGER Vanish BEFORE UPDATE ON System BEGIN SELECT RAISE(IGNORE); END"},
       "Error: tblSystem: the row of dbo.System to be updated was not found on the server; nothing was changed\n",
       "1|Orvane|1\n2|Second row|1\n"},
  };
  // Every case starts from the same two-row table and then applies its own setUp statements. The
  // first case recreates the table without any key, and the second adds a trigger whose
  // RAISE(IGNORE) makes the update touch no row.
  for (const Case& c : cases) {
    dbo("DROP TABLE IF EXISTS System");
    dbo("CREATE TABLE System (ID integer PRIMARY KEY, Name text, Rev int)");
    dbo("INSERT INTO System VALUES (1, 'Orvane', NULL), (2, 'Second row', 7)");
    for (const std::string& statement : c.setUp) dbo(statement);
    // The previous case leaves EventAudit in place, so it is dropped before being created again.
    dbo("DROP TABLE IF EXISTS EventAudit");
    createEventAudit();
    RunResult result = run({"/stopaudit"});
    EXPECT_EQ(result.status, 2) << c.error;
    EXPECT_EQ(result.out, kBanner + c.error);
    EXPECT_EQ(query("SELECT * FROM System"), c.rows) << c.error;
    // EventAudit still exists, because the drop only follows a successful post.
    EXPECT_EQ(query("SELECT count(*) FROM sqlite_master WHERE name = 'EventAudit'"), "1\n") << c.error;
  }
}

TEST_F(SystemTable, RejectedPostIsReportedOnceAndTheEditDiscarded) {
  dbo("UPDATE System SET Rev = 1");
  dbo("CREATE TRIGGER Locked BEFORE UPDATE ON System BEGIN SELECT RAISE(ABORT, 'row is locked'); END");
  createEventAudit();
  RunResult result = run({"/stopaudit"}, {.environment = {{"KESTRUNE_TRACE_SQL", path("trace.sql")}}});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, kBanner + "Error: [SQLite]row is locked (19)\n");
  // One attempt: freeing the module discarded the edit instead of posting it again.
  EXPECT_EQ(readFile(path("trace.sql")), traced(kOpenSystem) + traced(kEditSystem) + traced(kPostSystem));
  // Both rows keep Rev 1, because the aborted update changed nothing.
  EXPECT_EQ(query("SELECT Rev FROM System"), "1\n1\n");
}
