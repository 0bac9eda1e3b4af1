/*
 * Exercises /DumpAudit on SQLite end to end. Each test fills EventAudit, runs the program and
 * compares the tab-separated, CRLF-ended file with kHeader followed by the expected lines. The
 * fixture creates EventAudit before every test, and tests that need other columns drop and
 * recreate it. Other tests cover the output file itself (names given, links, devices, permissions,
 * writing over in place) and file errors that must stop the run before the query. Dates per locale
 * and text conversion to the dump encoding are also covered. Tests that need a second user run
 * only as root.
 */
#include "support/Expected.h"
#include "support/KestruneFixture.h"

#include <clocale>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The header keeps this column order whatever order the table has, and ends in CRLF like every
// data line.
const std::string kHeader = "AuditID\tAuditDate\tEventID\tWinUser\tWinComputer\tLogonUser\r\n";

class AuditDump : public KestruneTest {
 protected:
  void SetUp() override {
    KestruneTest::SetUp();
    createEventAudit();
  }

  // For runs as user nobody (the superuser may write any file): the test
  // directory and the databases open to everyone.
  void openToNobody() {
    ::chmod(directory_.c_str(), 0777);
    for (const char* file : {"orvane.db", "orvane.db.dbo"}) ::chmod(path(file).c_str(), 0666);
  }
};

// Owner given with chown or lchown to files that the unprivileged runs own, or that a root run
// must not follow.
constexpr uid_t kNobody = 65534;

}  // namespace

// Rows are inserted out of order and come out sorted by AuditID: 1, 2, 5. NULLs become empty
// fields, and spaces and an embedded tab are written unchanged. A midnight time leaves only the
// date; any other time follows the date as hh:mm:ss.
TEST_F(AuditDump, WritesTheHeaderAndOneLinePerRowInAuditIdOrder) {
  dbo("INSERT INTO EventAudit VALUES (5, '2026-12-15 14:30:05', 7, 'WinU', 'PC-15', 'Logon')");
  dbo("INSERT INTO EventAudit VALUES (1, '2026-01-02 00:00:00', -3, NULL, NULL, NULL)");
  dbo("INSERT INTO EventAudit VALUES (2, '2025-07-04 09:08:07', 0, ' padded ', 'tab\there', '')");
  RunResult result = run({"/DumpAudit"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readFile(path("EventAudit.txt")),
            kHeader +
                "1\t01/02/2026\t-3\t\t\t\r\n"
                "2\t07/04/2025 09:08:07\t0\t padded \ttab\there\t\r\n"
                "5\t12/15/2026 14:30:05\t7\tWinU\tPC-15\tLogon\r\n");
}

// The six columns are shuffled, in mixed case, next to an unrelated Extra column. The output still
// has kHeader's order and leaves Extra out, so columns are matched by name regardless of case.
TEST_F(AuditDump, ColumnsAreFoundByNameWhateverTheirOrderOrCase) {
  dbo("DROP TABLE EventAudit");
  dbo("CREATE TABLE EventAudit (logonuser varchar(32), Extra text, eventid int, AUDITDATE datetime,"
      " WinComputer varchar(15), WinUser varchar(32), AuditID bigint)");
  dbo("INSERT INTO EventAudit VALUES ('l', 'x', 4, '2026-02-03 04:05:06', 'c', 'w', 9)");
  RunResult result = run({"/dumpaudit", "out.txt"});
  EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n");
  EXPECT_EQ(readFile(path("out.txt")), kHeader + "9\t02/03/2026 04:05:06\t4\tw\tc\tl\r\n");
}

// Values of 10000 and 5000 characters, built with SQLite's printf, must come out in full beside
// NULL fields in the same row.
TEST_F(AuditDump, LongValuesAreWrittenWhole) {
  // Columns without a size are read row by row in pieces, not into block buffers.
  dbo("DROP TABLE EventAudit");
  dbo("CREATE TABLE EventAudit (AuditID bigint, AuditDate datetime, EventID int, WinUser text,"
      " WinComputer text, LogonUser text)");
  dbo("INSERT INTO EventAudit VALUES (1, '2026-01-02 03:04:05', 1, printf('%.10000c', 'u'), NULL, 'l')");
  dbo("INSERT INTO EventAudit VALUES (2, '2026-01-02 03:04:06', 2, 'w', printf('%.5000c', 'c'), NULL)");
  RunResult result = run({"/dumpaudit"});
  EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n");
  EXPECT_EQ(readFile(path("EventAudit.txt")), kHeader + "1\t01/02/2026 03:04:05\t1\t" + std::string(10000, 'u') +
                                                  "\t\tl\r\n2\t01/02/2026 03:04:06\t2\tw\t" +
                                                  std::string(5000, 'c') + "\t\r\n");
}

// With no rows the dump still writes the header and reports success.
TEST_F(AuditDump, EmptyTableGivesTheHeaderAlone) {
  RunResult result = run({"/dumpaudit", "empty.txt"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n");
  EXPECT_EQ(readFile(path("empty.txt")), kHeader);
}

// The second argument is used as the path, spaces included, relative to the run's directory. A
// third argument makes no file.
TEST_F(AuditDump, GivenNameIsUsedAsItIsAndLaterArgumentsIgnored) {
  ::mkdir(path("sub dir").c_str(), 0755);
  dbo("INSERT INTO EventAudit VALUES (1, '2026-01-02 03:04:05', 1, 'a', 'b', 'c')");
  RunResult result = run({"/dumpaudit", "sub dir/audit of today.tsv", "ignored"});
  EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n");
  EXPECT_EQ(readFile(path("sub dir/audit of today.tsv")), kHeader + "1\t01/02/2026 03:04:05\t1\ta\tb\tc\r\n");
  EXPECT_FALSE(std::ifstream(path("ignored")).good());
}

// The target is a link to a 100000-byte file with mode 0640. The file the link names ends up
// holding only the header and keeps its mode, and the link stays a link.
TEST_F(AuditDump, ReplacesAnExistingFileKeepingItsPermissions) {
  writeFile(path("EventAudit.txt"), std::string(100000, 'x'));
  ::chmod(path("EventAudit.txt").c_str(), 0640);
  ASSERT_EQ(::symlink("EventAudit.txt", path("latest").c_str()), 0);
  RunResult result = run({"/dumpaudit", "latest"});
  EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n");
  EXPECT_EQ(readFile(path("EventAudit.txt")), kHeader);
  struct stat status {};
  ASSERT_EQ(::lstat(path("latest").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link was replaced, not the file it points to";
  ASSERT_EQ(::stat(path("EventAudit.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// All three runs append to one trace, so its content shows how far each got. There are three opens
// of System, and only the /dev/full run reached the query.
TEST_F(AuditDump, FileErrorsAreReportedWithTheirConditionAndRunNoQuery) {
  ::mkdir(path("a directory").c_str(), 0755);
  struct Case {
    const char* file;
    const char* error;
  } cases[] = {
      {"missing/EventAudit.txt", "Error: Invalid filename\n"},
      {"a directory", "Error: File access denied\n"},
      {"/dev/full", "Error: I/O error 28\n"},
  };
  for (const Case& c : cases) {
    RunResult result = run({"/dumpaudit", c.file}, {.environment = {{"KESTRUNE_TRACE_SQL", path("trace.sql")}}});
    EXPECT_EQ(result.status, 2) << c.file;
    EXPECT_EQ(result.out, kBanner + c.error) << c.file;
  }
  // The directory cases failed before the query; /dev/full only once the data was written.
  EXPECT_EQ(readFile(path("trace.sql")), traced(kOpenSystem) + traced(kOpenSystem) + traced(kOpenSystem) +
                                             traced("SELECT * FROM EventAudit ORDER BY AuditID\r\n"));
}

// The 0444 file refuses the unprivileged run even though the open directory would let it put a new
// file at that name. The refusal means a read-only target is not replaced, and its text stays.
TEST_F(AuditDump, ReadOnlyFileIsRefused) {
  // Run as an ordinary user: the superuser may write any file.
  ::chmod(directory_.c_str(), 0777);
  for (const char* file : {"orvane.db", "orvane.db.dbo"}) ::chmod(path(file).c_str(), 0666);
  writeFile(path("EventAudit.txt"), "kept\r\n");
  ::chmod(path("EventAudit.txt").c_str(), 0444);
  RunResult result = run({"/dumpaudit"}, {.unprivileged = true});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, kBanner + "Error: File access denied\n");
  EXPECT_EQ(readFile(path("EventAudit.txt")), "kept\r\n");
}

// /dev/stdout is written through rather than replaced, so the data appears in standard output
// between the banner and the success line.
TEST_F(AuditDump, DeviceTargetsAreWrittenDirectly) {
  dbo("INSERT INTO EventAudit VALUES (1, '2026-01-02 03:04:05', 1, 'a', 'b', 'c')");
  RunResult result = run({"/dumpaudit", "/dev/stdout"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kBanner + kHeader + "1\t01/02/2026 03:04:05\t1\ta\tb\tc\r\n" + "Audit file dumped.\n");
}

// The shell makes out.txt the run's standard output and exec keeps that descriptor. Naming
// /dev/stdout must write into that same file, in order with the banner and success line, instead
// of replacing it.
TEST_F(AuditDump, StandardOutputRedirectedToAFileIsWrittenDirectly) {
  dbo("INSERT INTO EventAudit VALUES (1, '2026-01-02 03:04:05', 1, 'a', 'b', 'c')");
  std::string script = "exec \"$0\" /dumpaudit /dev/stdout > '" + path("out.txt") + "'";
  RunResult result = runShell(script);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readFile(path("out.txt")),
            kBanner + kHeader + "1\t01/02/2026 03:04:05\t1\ta\tb\tc\r\n" + "Audit file dumped.\n");
}

// Each case sets LC_ALL for the run and expects that locale's date order and clock. Under en_US,
// 14:30:05 becomes 02:30:05 PM and 09:05:00 gains AM; under en_GB the day precedes the month. The
// midnight value with .250 still prints as the date alone. A locale the system lacks gives the C
// format.
TEST_F(AuditDump, DatesFollowTheLocaleOfTheEnvironment) {
  dbo("INSERT INTO EventAudit VALUES (1, '2026-12-15 14:30:05', 1, NULL, NULL, NULL)");
  dbo("INSERT INTO EventAudit VALUES (2, '2026-12-16 00:00:00.250', 1, NULL, NULL, NULL)");
  dbo("INSERT INTO EventAudit VALUES (3, '2026-12-17 09:05:00', 1, NULL, NULL, NULL)");
  struct Case {
    const char* locale;
    const char* lines;
  } cases[] = {
      {"C", "1\t12/15/2026 14:30:05\t1\t\t\t\r\n2\t12/16/2026\t1\t\t\t\r\n3\t12/17/2026 09:05:00\t1\t\t\t\r\n"},
      {"en_US.UTF-8",
       "1\t12/15/2026 02:30:05 PM\t1\t\t\t\r\n2\t12/16/2026\t1\t\t\t\r\n3\t12/17/2026 09:05:00 AM\t1\t\t\t\r\n"},
      {"en_GB.UTF-8", "1\t15/12/2026 14:30:05\t1\t\t\t\r\n2\t16/12/2026\t1\t\t\t\r\n3\t17/12/2026 09:05:00\t1\t\t\t\r\n"},
      {"xx_NOWHERE.UTF-8",
       "1\t12/15/2026 14:30:05\t1\t\t\t\r\n2\t12/16/2026\t1\t\t\t\r\n3\t12/17/2026 09:05:00\t1\t\t\t\r\n"},
  };
  for (const Case& c : cases) {
    // newlocale only probes whether the locale is installed. A missing real locale fails the case,
    // while the made-up one is expected to be missing and still runs.
    if (locale_t available = ::newlocale(LC_TIME_MASK, c.locale, nullptr)) {
      ::freelocale(available);
    } else if (std::string(c.locale) != "xx_NOWHERE.UTF-8") {
      ADD_FAILURE() << "locale " << c.locale << " is not installed (scripts/test generates it)";
      continue;
    }
    RunResult result = run({"/dumpaudit"}, {.environment = {{"LC_ALL", c.locale}}});
    EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n") << c.locale;
    EXPECT_EQ(readFile(path("EventAudit.txt")), kHeader + c.lines) << c.locale;
  }
}

// Three targets are refused after System is opened and before the query. The first is a name of
// 256 characters, one more than a single name may hold on common Linux filesystems. The second is
// root's file in the sticky directory, tried as nobody. The third is nobody's link there, tried as
// root. Neither root's dump nor the file the link names changes.
TEST_F(AuditDump, TargetsThatCannotBeReplacedAreRefusedBeforeTheQuery) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files to user nobody";
  openToNobody();
  // As /tmp: anyone may add a file, only its owner replace it.
  ::mkdir(path("sticky").c_str(), 0700);
  ::chmod(path("sticky").c_str(), 01777);
  writeFile(path("sticky/EventAudit.txt"), "root's dump\r\n");
  ::chmod(path("sticky/EventAudit.txt").c_str(), 0666);
  // A link nobody put there, for root's dump to follow.
  writeFile(path("root's file"), "kept\r\n");
  ASSERT_EQ(::symlink(path("root's file").c_str(), path("sticky/planted").c_str()), 0);
  ASSERT_EQ(::lchown(path("sticky/planted").c_str(), kNobody, kNobody), 0);
  struct Case {
    std::string file;
    bool unprivileged;
    const char* error;
  } cases[] = {
      {std::string(256, 'n'), false, "Error: I/O error 36\n"},
      {"sticky/EventAudit.txt", true, "Error: File access denied\n"},
      {"sticky/planted", false, "Error: File access denied\n"},
  };
  // The trace is removed before each run so it holds only that run's statements.
  for (const Case& c : cases) {
    std::string trace = path("trace.sql");
    ::unlink(trace.c_str());
    RunResult result =
        run({"/dumpaudit", c.file}, {.unprivileged = c.unprivileged, .environment = {{"KESTRUNE_TRACE_SQL", trace}}});
    EXPECT_EQ(result.status, 2) << c.file;
    EXPECT_EQ(result.out, kBanner + c.error) << c.file;
    EXPECT_EQ(readFile(trace), traced(kOpenSystem)) << "the query ran for " << c.file;
  }
  EXPECT_EQ(readFile(path("sticky/EventAudit.txt")), "root's dump\r\n");
  EXPECT_EQ(readFile(path("root's file")), "kept\r\n");
}

// Nobody may add no name to reports, so nobody's own file there can only be written over. First,
// with the table renamed, the run fails and the file keeps its text, since the data goes to TMPDIR
// first. With TMPDIR missing the run is refused before the query. With a usable TMPDIR the file
// keeps its inode, owner and mode, and TMPDIR ends up empty.
TEST_F(AuditDump, InADirectoryThatTakesNoNewFileTheFileIsWrittenOverOnlyOnceComplete) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files to user nobody";
  openToNobody();
  // The administrator's directory, holding nobody's file.
  ::mkdir(path("reports").c_str(), 0755);
  std::string file = path("reports/EventAudit.txt");
  writeFile(file, "the previous dump\r\n");
  ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
  ::mkdir(path("tmp").c_str(), 0777);
  ::chmod(path("tmp").c_str(), 0777);
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  dbo("INSERT INTO EventAudit VALUES (1, '2026-01-02 03:04:05', 1, 'a', 'b', 'c')");
  std::string trace = path("trace.sql");
  // Each run as nobody starts with no trace and takes its TMPDIR from the argument.
  auto asNobody = [&](const std::string& temporaryDirectory) {
    ::unlink(trace.c_str());
    return run({"/dumpaudit", file}, {.unprivileged = true,
                                      .environment = {{"TMPDIR", temporaryDirectory}, {"KESTRUNE_TRACE_SQL", trace}}});
  };

  dbo("ALTER TABLE EventAudit RENAME TO Elsewhere");
  RunResult failed = asNobody(path("tmp"));
  EXPECT_EQ(failed.out, kBanner + "Error: [SQLite]no such table: EventAudit (1)\n");
  EXPECT_EQ(readFile(file), "the previous dump\r\n");

  // Where no file can be made for the data, nothing is asked of the server.
  dbo("ALTER TABLE Elsewhere RENAME TO EventAudit");
  RunResult refused = asNobody(path("missing"));
  EXPECT_EQ(refused.out, kBanner + "Error: File access denied\n");
  EXPECT_EQ(readFile(trace), traced(kOpenSystem));
  EXPECT_EQ(readFile(file), "the previous dump\r\n");

  RunResult dumped = asNobody(path("tmp"));
  EXPECT_EQ(dumped.out, kBanner + "Audit file dumped.\n");
  EXPECT_EQ(readFile(file), kHeader + "1\t01/02/2026 03:04:05\t1\ta\tb\tc\r\n");
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced, not written over";
  EXPECT_EQ(after.st_uid, kNobody);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(filesLeftIn(path("tmp")), Names{}) << "a file was left in TMPDIR";
}

// A link naming a file that does not exist yet makes the dump create that file in archive, leaving
// the link in place.
TEST_F(AuditDump, DanglingLinkCreatesTheFileItNames) {
  ::mkdir(path("archive").c_str(), 0755);
  ASSERT_EQ(::symlink("archive/today.txt", path("latest").c_str()), 0);
  RunResult result = run({"/dumpaudit", "latest"});
  EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n");
  EXPECT_EQ(readFile(path("archive/today.txt")), kHeader);
  struct stat status {};
  ASSERT_EQ(::lstat(path("latest").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link was replaced, not the file it names";
}

// The same two rows are dumped under each KESTRUNE_DUMP_ENCODING; an empty value and utf-8 both
// give UTF-8. In a code page, each character the page lacks becomes one "?". The warning counts
// values, not characters: in row 1 the user and logon fields lose characters while Müller
// converts, so the count is 2.
TEST_F(AuditDump, TextIsWrittenInTheDumpEncodingAndWhatItCannotHoldIsCounted) {
  dbo("INSERT INTO EventAudit VALUES (1, '2026-01-02 03:04:05', 1, '\u20ac \u00fc \u0142 \u015b \u017c \u0416\u0436',"
      " 'M\u00fcller', '\U0001F600')");
  dbo("INSERT INTO EventAudit VALUES (2, '2026-01-02 03:04:06', 2, 'plain', '\u00fc', NULL)");
  // Each % marks where a case's text goes; each replace takes the first % still left, row 1's
  // fields first, then the umlaut of row 2.
  const std::string lines = "1\t01/02/2026 03:04:05\t1\t%\r\n2\t01/02/2026 03:04:06\t2\tplain\t%\t\r\n";
  struct Case {
    const char* encoding;
    std::string row1, umlaut, warning;
  } cases[] = {
      {"", "\xE2\x82\xAC \xC3\xBC \xC5\x82 \xC5\x9B \xC5\xBC \xD0\x96\xD0\xB6\tM\xC3\xBCller\t\xF0\x9F\x98\x80", "\xC3\xBC",
       ""},
      {"utf-8", "\xE2\x82\xAC \xC3\xBC \xC5\x82 \xC5\x9B \xC5\xBC \xD0\x96\xD0\xB6\tM\xC3\xBCller\t\xF0\x9F\x98\x80",
       "\xC3\xBC", ""},
      // The surrogate pair of the emoji is one character, and one "?".
      {"CP1250", "\x80 \xFC \xB3 \x9C \xBF ??\tM\xFCller\t?", "\xFC",
       "kestrune: warning: 2 values held characters that CP1250 cannot hold; they are written as \"?\"\n"},
      {"ISO-8859-2", "? \xFC \xB3 \xB6 \xBF ??\tM\xFCller\t?", "\xFC",
       "kestrune: warning: 2 values held characters that ISO-8859-2 cannot hold; they are written as \"?\"\n"},
      {"cp1252", "\x80 \xFC ? ? ? ??\tM\xFCller\t?", "\xFC",
       "kestrune: warning: 2 values held characters that cp1252 cannot hold; they are written as \"?\"\n"},
  };
  for (const Case& c : cases) {
    RunResult result = run({"/dumpaudit"}, {.environment = {{"KESTRUNE_DUMP_ENCODING", c.encoding}}});
    EXPECT_EQ(result.status, 0) << c.encoding;
    EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n") << c.encoding;
    EXPECT_EQ(result.err, c.warning) << c.encoding;
    std::string expected = lines;
    expected.replace(expected.find('%'), 1, c.row1);
    expected.replace(expected.find('%'), 1, c.umlaut);
    EXPECT_EQ(readFile(path("EventAudit.txt")), kHeader + expected) << c.encoding;
  }
}

// The settings file names CP1252. An empty variable leaves the file's choice in force, and UTF-8
// in the variable overrides it.
TEST_F(AuditDump, DumpEncodingComesFromTheSettingsFileUnlessTheEnvironmentNamesOne) {
  dbo("INSERT INTO EventAudit VALUES (1, '2026-01-02 03:04:05', 1, '\u00fc', NULL, NULL)");
  writeFile(path("kestrune.conf"), "DumpEncoding = CP1252\n");
  struct Case {
    const char* environment;
    const char* user;
  } cases[] = {{"", "\xFC"}, {"UTF-8", "\xC3\xBC"}};
  for (const Case& c : cases) {
    RunResult result = run({"/dumpaudit"}, {.environment = {{"KESTRUNE_SETTINGS", path("kestrune.conf")},
                                                            {"KESTRUNE_DUMP_ENCODING", c.environment}}});
    EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n") << c.environment << result.err;
    EXPECT_EQ(readFile(path("EventAudit.txt")), kHeader + "1\t01/02/2026 03:04:05\t1\t" + c.user + "\t\t\r\n");
  }
}

// Each rejected name ends the run with status 2 and the same advice. The run opens System but
// never queries, as the accumulated trace of four opens shows, and the previous dump stays.
TEST_F(AuditDump, UnknownDumpEncodingFailsBeforeTheQueryRuns) {
  dbo("INSERT INTO EventAudit VALUES (1, '2026-01-02 03:04:05', 1, 'a', 'b', 'c')");
  writeFile(path("EventAudit.txt"), "the previous dump\r\n");
  // Not a name the system knows; one of two bytes a character; one that is no ASCII below 128.
  for (const char* encoding : {"Latin-9000", "SHIFT_JIS", "UTF-16", "IBM037"}) {
    RunResult result = run({"/dumpaudit"}, {.environment = {{"KESTRUNE_DUMP_ENCODING", encoding},
                                                            {"KESTRUNE_TRACE_SQL", path("trace.sql")}}});
    EXPECT_EQ(result.status, 2) << encoding;
    EXPECT_EQ(result.out, kBanner + "Error: DumpEncoding '" + encoding +
                              "' is not an encoding the dump can be written in: use UTF-8, or a code page of one "
                              "byte a character such as CP1252, CP1250 or ISO-8859-2\n");
  }
  EXPECT_EQ(readFile(path("EventAudit.txt")), "the previous dump\r\n");
  EXPECT_EQ(readFile(path("trace.sql")), traced(kOpenSystem) + traced(kOpenSystem) + traced(kOpenSystem) +
                                             traced(kOpenSystem));
}
