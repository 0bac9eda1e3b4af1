/*
 * End-to-end tests of the kestrune program, run against a SQLite-backed ODBC setup through the
 * KestruneTest fixture. Each test prepares the database, data source or settings file, calls run
 * or start and finish, and checks the exit status, standard output, standard error and afterwards
 * the database itself. The statuses seen are 0 for the usage text or completed work, 2 for unknown
 * words or failed commands, and 1 when standard output cannot be written. Settings tests choose
 * the file through KESTRUNE_SETTINGS and empty KESTRUNE_DATABASE_PASSWORD so that only the file
 * can supply a password.
 */
#include "support/Expected.h"
#include "support/Interruptions.h"
#include "support/KestruneFixture.h"

#include <sys/stat.h>

using FrontEnd = KestruneTest;
using namespace std::chrono_literals;

TEST_F(FrontEnd, NoArgumentsPrintsTheUsageTextAndTouchesNoDatabase) {
  // A data source under another name means any alias check would print an error, so an empty
  // standard error shows that no check ran.
  defineDataSource("SomethingElse");  // an alias check would report it missing
  RunResult result = run({}, {.environment = {{"KESTRUNE_TRACE_SQL", path("trace.sql")}}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kUsage);
  EXPECT_EQ(result.err, "");
  // The SQL trace file is never created, so this run sent no statement to the database.
  EXPECT_FALSE(std::ifstream(path("trace.sql")).good());
}

TEST_F(FrontEnd, EmptyArgumentsAreDroppedSoTheUsageTextShows) {
  RunResult result = run({"", ""});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kUsage);
}

// A mistyped command word in a scheduled task must not pass for done work.
TEST_F(FrontEnd, WordsNotInTheCommandTableConnectThenShowTheUsageTextAndFail) {
  // The first four words differ from real commands only by a slash, a suffix or a digit, and the
  // last is a help-style word; none may count as success.
  for (const char* word : {"startaudit", "/start", "/startaudit.", "/StopAudit2", "/?"}) {
    RunResult result = run({word}, {.environment = {{"KESTRUNE_TRACE_SQL", path("trace.sql")}}});
    EXPECT_EQ(result.status, 2) << word;
    EXPECT_EQ(result.out, kBanner + kUsage) << word;
    EXPECT_EQ(result.err, "") << word;
  }
  // Each run opened dbo.System and wrote nothing.
  std::string opens;
  // Five words above, so five traced opens of dbo.System and nothing else.
  for (int run = 0; run < 5; ++run) opens += traced(kOpenSystem);
  EXPECT_EQ(readFile(path("trace.sql")), opens);
  // The System rows are unchanged by any of the five runs.
  EXPECT_EQ(query("SELECT * FROM System"), "1|Orvane|NULL\n2|Second row|7\n");
}

TEST_F(FrontEnd, CommandWordsMatchInAnyCaseAndIgnoreLaterArguments) {
  for (std::vector<std::string> arguments : std::vector<std::vector<std::string>>{
           {"/StopAudit"}, {"/STOPAUDIT", "extra", "arguments"}, {"", "/stopaudit"}}) {
    // Each pass rebuilds the audit and sets Rev back to 1, so every pass has to clear Rev to NULL
    // itself.
    createEventAudit();
    dbo("UPDATE System SET Rev = 1 WHERE ID = 1");
    RunResult result = run(arguments);
    EXPECT_EQ(result.status, 0) << arguments[0];
    EXPECT_EQ(result.out, kBanner + "Auditing stopped.\n") << arguments[0];
    EXPECT_EQ(query("SELECT Rev FROM System WHERE ID = 1"), "NULL\n");
  }
}

TEST_F(FrontEnd, MissingAliasIsReportedAndTheCommandThenFindsTheTableClosed) {
  defineDataSource("OrvaneTest");
  RunResult result = run({"/StopAudit"});
  EXPECT_EQ(result.status, 2);
  // The alias error goes to standard output and the run still goes on, so the command then reports
  // the closed System table and the run ends with status 2.
  EXPECT_EQ(result.out, kBanner + "Error: An Orvane database alias is not present.\n" + kClosedSystemTable);
  EXPECT_EQ(result.err, "");

  result = run({"/nothing"});
  EXPECT_EQ(result.status, 2);
  // Even an unknown word shows the alias error before the usage text.
  EXPECT_EQ(result.out, kBanner + "Error: An Orvane database alias is not present.\n" + kUsage);
}

TEST_F(FrontEnd, AliasIsFoundWithoutRegardToCase) {
  defineDataSource("orvanecs");
  createEventAudit();
  RunResult result = run({"/stopaudit"});
  EXPECT_EQ(result.out, kBanner + "Auditing stopped.\n");
}

TEST_F(FrontEnd, OpenFailuresGoToStandardErrorAndTheRunGoesOn) {
  // Without System the open fails, and the driver's message goes to standard error.
  dbo("DROP TABLE System");
  RunResult result = run({"/stopaudit"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, kBanner + kClosedSystemTable);
  EXPECT_EQ(result.err, "kestrune: [SQLite]no such table: dbo.System (1)\n");

  result = run({"/usage"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, kBanner + kUsage);
  EXPECT_EQ(result.err, "kestrune: [SQLite]no such table: dbo.System (1)\n");
}

TEST_F(FrontEnd, ConnectionFailureCarriesTheDriverManagersMessage) {
  writeFile(path("odbc.ini"), "[OrvaneCS]\nDriver = " + path("no-such-driver.so") + "\n");
  RunResult result = run({"/StartAudit"});
  EXPECT_EQ(result.status, 2);
  std::string message = "[unixODBC][Driver Manager]Can't open lib '" + path("no-such-driver.so") +
                        "' : file not found";
  // Standard error gets the driver message with a final period; standard output carries it without
  // one.
  EXPECT_EQ(result.err, "kestrune: " + message + ".\n");
  EXPECT_EQ(result.out, kBanner + "Error: " + message + "\n");
}

TEST_F(FrontEnd, MissingPasswordSaysHowToSupplyOne) {
  RunResult result = run({"/stopaudit"}, {.environment = {{"KESTRUNE_DATABASE_PASSWORD", ""}}});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, kBanner + kClosedSystemTable);
  // rfind with position 0 checks only for a prefix, since the rest of the message names both ways
  // of supplying a password.
  EXPECT_EQ(result.err.rfind("kestrune: No database password is set: put a line DatabasePassword=...", 0), 0u)
      << result.err;
  EXPECT_NE(result.err.find("KESTRUNE_DATABASE_PASSWORD"), std::string::npos);
}

TEST_F(FrontEnd, SettingsFileWithAPasswordMustBePrivate) {
  createEventAudit();
  std::string settings = path("kestrune.conf");
  writeFile(settings, "DatabaseUserName=auditor\nDatabasePassword=file-secret\n");
  RunOptions options{.environment = {{"KESTRUNE_DATABASE_PASSWORD", ""}, {"KESTRUNE_SETTINGS", settings}}};

  ::chmod(settings.c_str(), 0644);
  RunResult refused = run({"/stopaudit"}, options);
  EXPECT_EQ(refused.out, kBanner + kClosedSystemTable);
  EXPECT_NE(refused.err.find("kestrune: warning: settings file " + settings +
                             " holds a password but can be read by others; it is not used"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("No database password is set"), std::string::npos);

  ::chmod(settings.c_str(), 0600);
  RunResult used = run({"/stopaudit"}, options);
  EXPECT_EQ(used.out, kBanner + "Auditing stopped.\n");
  EXPECT_EQ(used.err, "");
  for (const RunResult& result : {refused, used}) {
    // Neither the refused run nor the used run prints the password anywhere.
    EXPECT_EQ((result.out + result.err).find("file-secret"), std::string::npos);
  }
}

TEST_F(FrontEnd, SettingsAreFoundInTheUsersConfigurationDirectory) {
  createEventAudit();
  ::mkdir(path(".config").c_str(), 0700);
  ::mkdir(path(".config/kestrune").c_str(), 0700);
  // With no KESTRUNE_SETTINGS given, this file under .config/kestrune is what supplies the
  // password.
  writeFile(path(".config/kestrune/kestrune.conf"), "DatabasePassword=from-home\n");
  ::chmod(path(".config/kestrune/kestrune.conf").c_str(), 0600);
  RunResult result = run({"/stopaudit"}, {.environment = {{"KESTRUNE_DATABASE_PASSWORD", ""}}});
  EXPECT_EQ(result.out, kBanner + "Auditing stopped.\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(FrontEnd, UnwritableStandardOutputEndsTheRunWithStatusOne) {
  struct Case {
    StandardOutput output;
    std::vector<std::string> arguments;
    const char* report;
  } cases[] = {
      {StandardOutput::Closed, {}, "kestrune: standard output cannot be written (I/O error 9)\n"},
      {StandardOutput::Full, {}, "kestrune: standard output cannot be written (I/O error 28)\n"},
      {StandardOutput::Closed, {"/StopAudit"},
       "kestrune: standard output cannot be written (I/O error 9); the failure was: Error: I/O error 9\n"},
      {StandardOutput::Full, {"/StopAudit"},
       "kestrune: standard output cannot be written (I/O error 28); the failure was: Error: I/O error 28\n"},
  };
  createEventAudit();
  dbo("UPDATE System SET Rev = 1 WHERE ID = 1");
  for (const Case& c : cases) {
    RunResult result = run(c.arguments, {.output = c.output});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.report);
  }
  // The banner failed first: the command never ran.
  EXPECT_EQ(query("SELECT Rev FROM System WHERE ID = 1"), "1\n");
  EXPECT_EQ(query("SELECT count(*) FROM sqlite_master WHERE name = 'EventAudit'"), "1\n");
}

TEST_F(FrontEnd, ReaderThatGoesAwayIsAnUnreportableFailureNotASignal) {
  // The reader closes its end at once; kestrune starts writing a moment later.
  RunResult result = runShell("{ sleep 0.3; \"$0\" /nothing; echo \"status $?\" >&2; } | (exec <&-; sleep 1)");
  // Status 1 with a report, rather than death by a signal, is what this expects.
  EXPECT_EQ(result.err,
            "kestrune: standard output cannot be written (I/O error 32); the failure was: Error: I/O error 32\n"
            "status 1\n");
}

TEST_F(FrontEnd, SettingsFileThatIsNoSmallRegularFileIsRefusedWithAWarning) {
  createEventAudit();
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  // The 70 KiB comment line pushes the password line past the 64 KiB limit.
  writeFile(path("large.conf"), "# " + std::string(70 * 1024, '#') + "\nDatabasePassword=file-secret\n");
  ::chmod(path("large.conf").c_str(), 0600);
  struct Case {
    std::string file;
    const char* why;
  } cases[] = {{path("fifo"), "not a regular file"}, {"/dev/zero", "not a regular file"},
               {path("large.conf"), "larger than 64 KiB"}};
  for (const Case& c : cases) {
    StartedRun started = start({"/stopaudit"}, {.environment = {{"KESTRUNE_DATABASE_PASSWORD", ""},
                                                                {"KESTRUNE_SETTINGS", c.file}}});
    // A FIFO with no writer or the endless /dev/zero could block a read; the watchdog catches a
    // run still held after 30 seconds.
    Watchdog watchdog(started, 30s);
    RunResult result = finish(started);
    EXPECT_FALSE(watchdog.fired()) << c.file << " held the run";
    EXPECT_EQ(result.status, 2) << c.file;
    EXPECT_EQ(result.out, kBanner + kClosedSystemTable) << c.file;
    EXPECT_EQ(result.err.rfind("kestrune: warning: settings file " + c.file + " cannot be read: " + c.why + "\n", 0), 0u)
        << result.err;
  }
}

TEST_F(FrontEnd, SettingsFileWithAByteOrderMarkIsRead) {
  createEventAudit();
  struct Case {
    std::string bytes;
    const char* written;
  } cases[] = {
      {"\xEF\xBB\xBF" "DatabasePassword=file-secret\r\n", "UTF-8 with its mark"},
      {std::string("\xFF\xFE" "D\0a\0t\0a\0b\0a\0s\0e\0P\0a\0s\0s\0w\0o\0r\0d\0=\0x\0\r\0\n\0", 42), "UTF-16"},
  };
  for (const Case& c : cases) {
    dbo("UPDATE System SET Rev = 1 WHERE ID = 1");
    writeFile(path("kestrune.conf"), c.bytes);
    ::chmod(path("kestrune.conf").c_str(), 0600);
    RunResult result = run({"/stopaudit"}, {.environment = {{"KESTRUNE_DATABASE_PASSWORD", ""},
                                                            {"KESTRUNE_SETTINGS", path("kestrune.conf")}}});
    EXPECT_EQ(result.out, kBanner + "Auditing stopped.\n") << c.written;
    EXPECT_EQ(result.err, "") << c.written;
    // Stopping dropped the audit, so it is rebuilt for the next case.
    createEventAudit();
  }
}

TEST_F(FrontEnd, ControlCharactersOfASettingsFileReachTheTerminalEscaped) {
  writeFile(path("kestrune.conf"), "\x1B]0;owned\x07" "Colour\x1B[31m=red\n");
  RunResult result = run({"/nothing"}, {.environment = {{"KESTRUNE_SETTINGS", path("kestrune.conf")}}});
  // The warning names neither the setting nor its value, so no escape or bell byte from the file
  // reaches standard error.
  EXPECT_EQ(result.err, "kestrune: warning: " + path("kestrune.conf") + ", line 1: unknown setting; ignored\n");
}
