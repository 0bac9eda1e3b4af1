/*
 * End-to-end tests of runs that are cut short or fail partway through a dump. The causes tested
 * are a full filesystem, a file-size limit, SIGKILL, SIGTERM, a login that is never answered, and
 * a filesystem refusing O_TMPFILE. In each case the previous EventAudit.txt must survive byte for
 * byte, and no temporary file may be left in the target's directory or in TMPDIR. Runs started
 * with start() are bounded by a Watchdog and collected with finish(), which reports either an exit
 * status or the signal that ended the run. Tests that need root, mounts or seccomp skip themselves
 * when the host cannot provide these.
 */
#include "support/Expected.h"
#include "support/Interruptions.h"
#include "support/KestruneFixture.h"
#include "support/LoopbackListener.h"
#include "support/SmallFilesystem.h"
#include "support/TdsDatabase.h"

#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

// What a run from a scheduler leaves when it is cut short: nothing.
namespace {

using namespace std::chrono_literals;

class UnattendedRun : public KestruneTest {
 protected:
  // A directory that takes no new file (the administrator's), holding a
  // file that user nobody owns and may write, and a temporary directory for
  // nobody: the runs as nobody write that file over.
  std::string nobodysFileIn(const std::string& reports) {
    ::chmod(directory_.c_str(), 0777);
    // The runs as nobody must be able to open the database files, so the files are made writable
    // by anyone.
    for (const char* file : {"orvane.db", "orvane.db.dbo"}) ::chmod(path(file).c_str(), 0666);
    ::mkdir(reports.c_str(), 0755);
    ::chmod(reports.c_str(), 0755);
    std::string file = reports + "/EventAudit.txt";
    writeFile(file, "the previous dump\r\n");
    // chown only works as root. A failure is recorded, but the path is still returned so the test
    // can go on.
    if (::chown(file.c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown " << file;
    return file;
  }
};

}  // namespace

TEST_F(UnattendedRun, FilesystemFilledMidDumpKeepsThePreviousFile) {
  std::string small = path("small");
  SmallFilesystem filesystem(small, "4m");
  // Mounting the small filesystem can fail on this host; the test is then skipped with the reason.
  if (!filesystem.whyNotMounted().empty()) GTEST_SKIP() << filesystem.whyNotMounted();
  fillEventAudit(200000);  // about 12 MB of dump
  writeFile(small + "/EventAudit.txt", "the previous dump\r\n");
  RunResult result = run({"/dumpaudit", small + "/EventAudit.txt"});
  EXPECT_EQ(result.status, 2);
  // The write fails with ENOSPC, which is errno 28, because 4 MB cannot hold the roughly 12 MB
  // dump.
  EXPECT_EQ(result.out, kBanner + "Error: I/O error 28\n");
  EXPECT_EQ(readFile(small + "/EventAudit.txt"), "the previous dump\r\n");
  // Only the target itself may remain in the directory, so any leftover temporary file shows up
  // here.
  EXPECT_EQ(filesLeftIn(small, {"EventAudit.txt"}), Names{}) << "a temporary file was left behind";
}

TEST_F(UnattendedRun, LoginToAServerThatNeverAnswersGivesUpAfterTheLoginTimeout) {
  if (std::string(FREETDS_ODBC_DRIVER).empty()) GTEST_SKIP() << "FreeTDS (tdsodbc) is not installed";
  LoopbackListener server;
  writeFile(path("odbcinst.ini"), freeTdsDriverEntry());
  writeFile(path("odbc.ini"), tdsDataSource({.host = "127.0.0.1", .port = std::to_string(server.port())}, "orvane"));

  // The login timeout is set to 2 seconds, so the run gives up long before the 60-second watchdog
  // would fire.
  StartedRun started = start({"/stopaudit"}, {.environment = {{"KESTRUNE_DATABASE_LOGIN_TIMEOUT", "2"}}});
  Watchdog watchdog(started, 60s);
  auto begun = std::chrono::steady_clock::now();
  RunResult result = finish(started);
  auto took = std::chrono::steady_clock::now() - begun;
  EXPECT_FALSE(watchdog.fired()) << "still waiting after a minute";
  // A limit of 20 seconds leaves room above the 2-second timeout, but still shows that the run did
  // not wait for some longer default.
  EXPECT_LT(took, 20s);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "kestrune: [unixODBC][FreeTDS][SQL Server]Timeout expired\r\n"
            "[unixODBC][FreeTDS][SQL Server]Unable to connect to data source.\n");
  // The login failure is reported on stderr, while stdout gets the banner and the closed-table
  // message.
  EXPECT_EQ(result.out, kBanner + kClosedSystemTable);
}

TEST_F(UnattendedRun, KilledDumpOfAFileWrittenOverInPlaceLeavesNothingInTmpdir) {
  if (::geteuid() != 0) GTEST_SKIP() << "files of another user's, and runs as one, need root";
  if (const std::string& why = whyUnnamedFilesOfARunCannotBeSeen(); !why.empty()) GTEST_SKIP() << why;
  fillEventAudit(1000000);
  // Its data is made in TMPDIR (the dump killed beside its target is one of
  // each driver's scenarios).
  std::string file = nobodysFileIn(path("reports"));
  std::string temporaries = path("tmp");
  ::mkdir(temporaries.c_str(), 0777);
  ::chmod(temporaries.c_str(), 0777);
  // The working directory is TMPDIR itself, so that a leftover file of the run could only turn up
  // in TMPDIR.
  StartedRun inPlace = start({"/dumpaudit", file}, {.workingDirectory = temporaries,
                                                     .unprivileged = true,
                                                     .environment = {{"TMPDIR", temporaries}}});
  Watchdog inPlaceWatchdog(inPlace, 120s);
  // The kill is sent only once dump data has appeared, so the run is caught in the middle of
  // writing.
  EXPECT_NE(waitForDumpData(temporaries, "EventAudit.txt"), "") << "the dump wrote nothing";
  ::kill(inPlace.pid, SIGKILL);
  // SIGKILL cannot be caught, so the run gets no chance to clean up. An empty TMPDIR afterwards
  // shows that no named file of the run was left there.
  EXPECT_EQ(finish(inPlace).signal, SIGKILL);
  EXPECT_EQ(readFile(file), "the previous dump\r\n");
  EXPECT_EQ(filesLeftIn(temporaries), Names{}) << "a file was left in TMPDIR";
}

TEST_F(UnattendedRun, FileSizeLimitFailsTheWriteAndKeepsThePreviousFile) {
  fillEventAudit(200000);  // about 12 MB of dump
  writeFile(path("EventAudit.txt"), "the previous dump\r\n");
  // The shell sets the file-size limit and then execs the program (passed as $0), so the program
  // starts under that limit.
  RunResult result = runShell("ulimit -f 2048 && exec \"$0\" /dumpaudit");
  // A signal of 0 means the run was not ended by SIGXFSZ; it saw the write fail instead.
  EXPECT_EQ(result.signal, 0) << "ended by SIGXFSZ";
  EXPECT_EQ(result.status, 2);
  // Error 27 is EFBIG, which is what the write returns once the file-size limit is reached.
  EXPECT_EQ(result.out, kBanner + "Error: I/O error 27\n");
  EXPECT_EQ(readFile(path("EventAudit.txt")), "the previous dump\r\n");
  EXPECT_EQ(filesLeft({"EventAudit.txt"}), Names{}) << "a temporary file was left behind";
}

TEST_F(UnattendedRun, FileWrittenOverInPlaceSurvivesAFullDisk) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs and running as nobody need root";
  fillEventAudit(200000);  // about 12 MB of dump
  // The target's filesystem too small for the new data, and then the
  // temporary directory: either way the old content stays.
  struct Case {
    const char* small;
    const char* what;
  } cases[] = {{"reports", "the target's filesystem"}, {"tmp", "the temporary directory"}};
  for (const Case& c : cases) {
    std::string reports = path("reports"), temporaries = path("tmp");
    // The filesystem is held in an optional so that it can be unmounted, through reset(), before
    // the directories are removed for the next case.
    std::optional<SmallFilesystem> filesystem(std::in_place, path(c.small), "4m");
    if (!filesystem->whyNotMounted().empty()) GTEST_SKIP() << filesystem->whyNotMounted();
    std::string file = nobodysFileIn(reports);
    ::mkdir(temporaries.c_str(), 0777);
    ::chmod(temporaries.c_str(), 0777);
    RunResult result = run({"/dumpaudit", file}, {.unprivileged = true, .environment = {{"TMPDIR", temporaries}}});
    EXPECT_EQ(result.out, kBanner + "Error: I/O error 28\n") << c.what;
    EXPECT_EQ(readFile(file), "the previous dump\r\n") << c.what;
    EXPECT_EQ(filesLeftIn(temporaries), Names{}) << c.what;
    // The unmount happens before remove_all, so that the mount point is an empty plain directory
    // again and the next case can start from nothing.
    filesystem.reset();
    std::error_code ignored;
    std::filesystem::remove_all(reports, ignored);
    std::filesystem::remove_all(temporaries, ignored);
  }
}

TEST_F(UnattendedRun, WithoutUnnamedFilesAHiddenFileIsWrittenAndRemovedOnInterruption) {
  // As on a filesystem without O_TMPFILE (NFS, vfat): open refuses it.
  program_.insert(program_.begin(), WITHOUT_UNNAMED_FILES);
  // A run with no arguments exiting with status 77 means the wrapper could not install its filter,
  // so the test is skipped.
  if (run({}).status == 77) GTEST_SKIP() << "no seccomp filter here to refuse O_TMPFILE";
  fillEventAudit(200000);
  writeFile(path("EventAudit.txt"), "the previous dump\r\n");
  StartedRun started = start({"/dumpaudit"});
  Watchdog watchdog(started, 120s);
  std::string temporary = waitForDumpData(directory_, "EventAudit.txt");
  // Without unnamed files, the data goes to a hidden file beside the target whose name starts with
  // ".EventAudit.txt.".
  EXPECT_EQ(temporary.rfind(".EventAudit.txt.", 0), 0u) << temporary;
  ::kill(started.pid, SIGTERM);
  RunResult interrupted = finish(started);
  // The run must end by SIGTERM itself, after removing its hidden file.
  EXPECT_EQ(interrupted.signal, SIGTERM) << interrupted.err;
  EXPECT_EQ(readFile(path("EventAudit.txt")), "the previous dump\r\n");
  EXPECT_EQ(filesLeft({"EventAudit.txt"}), Names{}) << "a temporary file was left behind";

  // Cutting the table down to 1000 rows lets the second dump finish quickly. That shows the
  // hidden-file path also completes and replaces the target.
  dbo("DELETE FROM EventAudit WHERE AuditID > 1000");
  RunResult dumped = run({"/dumpaudit"});
  EXPECT_EQ(dumped.out, kBanner + "Audit file dumped.\n");
  // The new file starts with the dump's header, so the hidden file replaced the previous content.
  EXPECT_EQ(readFile(path("EventAudit.txt")).rfind("AuditID\tAuditDate", 0), 0u);
  EXPECT_EQ(filesLeft({"EventAudit.txt"}), Names{}) << "a temporary file was left behind";
}

TEST_F(UnattendedRun, SignalIgnoredAtTheStartStaysIgnored) {
  if (const std::string& why = whyUnnamedFilesOfARunCannotBeSeen(); !why.empty()) GTEST_SKIP() << why;
  fillEventAudit(200000);
  // As a scheduler may start it: SIGTERM ignored for the whole run.
  program_ = {"/bin/sh", "-c", "trap '' TERM; exec \"$0\" \"$@\"", program_.back()};
  StartedRun started = start({"/dumpaudit"});
  Watchdog watchdog(started, 120s);
  EXPECT_NE(waitForDumpData(directory_, "EventAudit.txt"), "") << "the dump wrote nothing";
  ::kill(started.pid, SIGTERM);
  RunResult result = finish(started);
  // The SIGTERM had no effect: the run finished the dump and exited normally.
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n");
  EXPECT_EQ(filesLeft({"EventAudit.txt"}), Names{}) << "a temporary file was left behind";
}
