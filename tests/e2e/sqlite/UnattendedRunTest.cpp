#include "support/Expected.h"
#include "support/Interruptions.h"
#include "support/KestruneFixture.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// What a run from a scheduler leaves when it is cut short: nothing.
namespace {

using namespace std::chrono_literals;

class UnattendedRun : public KestruneTest {
 protected:
  void fillEventAudit(int rows) {
    createEventAudit();
    dbo("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
        ") INSERT INTO EventAudit SELECT i, datetime(1764547200 + i * 37, 'unixepoch'), i % 97,"
        " 'user' || (i % 500), 'PC-' || (i % 3000), 'logon' || (i % 250) FROM n");
  }
};

}  // namespace

TEST_F(UnattendedRun, InterruptedDumpRemovesItsTemporaryFileAndEndsByTheSignal) {
  fillEventAudit(1000000);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    writeFile(path("EventAudit.txt"), "the previous dump\r\n");
    StartedRun started = start({"/dumpaudit"});
    Watchdog watchdog(started, 120s);
    EXPECT_NE(waitForDumpData(directory_, "EventAudit.txt"), "") << "the dump wrote nothing";
    ::kill(started.pid, signal);
    RunResult result = finish(started);
    EXPECT_EQ(result.signal, signal) << result.err;
    EXPECT_EQ(result.status, 128 + signal);
    EXPECT_EQ(result.out, kBanner) << "no success line";
    EXPECT_EQ(readFile(path("EventAudit.txt")), "the previous dump\r\n");
    EXPECT_EQ(leftTemporaries(directory_), 0) << "a temporary file was left behind";
  }
}

TEST_F(UnattendedRun, FilesystemFilledMidDumpKeepsThePreviousFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  std::string small = path("small");
  ::mkdir(small.c_str(), 0755);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=4m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  fillEventAudit(200000);  // about 12 MB of dump
  writeFile(small + "/EventAudit.txt", "the previous dump\r\n");
  RunResult result = run({"/dumpaudit", small + "/EventAudit.txt"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, kBanner + "Error: I/O error 28\n");
  EXPECT_EQ(readFile(small + "/EventAudit.txt"), "the previous dump\r\n");
  EXPECT_EQ(leftTemporaries(small), 0) << "a temporary file was left behind";
  ::umount2(small.c_str(), MNT_DETACH);
}

TEST_F(UnattendedRun, LoginToAServerThatNeverAnswersGivesUpAfterTheLoginTimeout) {
  if (std::string(FREETDS_ODBC_DRIVER).empty()) GTEST_SKIP() << "FreeTDS (tdsodbc) is not installed";
  // Accepts connections (the kernel does, from the backlog) and never says a word.
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  writeFile(path("odbcinst.ini"), "[FreeTDS Test]\nDriver = " FREETDS_ODBC_DRIVER "\nDontDLClose = 1\n");
  writeFile(path("odbc.ini"), "[OrvaneCS]\nDriver = FreeTDS Test\nServer = 127.0.0.1\nPort = " +
                                  std::to_string(ntohs(address.sin_port)) + "\nDatabase = orvane\nTDS_Version = 7.4\n");

  StartedRun started = start({"/stopaudit"}, {.environment = {{"KESTRUNE_DATABASE_LOGIN_TIMEOUT", "2"}}});
  Watchdog watchdog(started, 60s);
  auto begun = std::chrono::steady_clock::now();
  RunResult result = finish(started);
  auto took = std::chrono::steady_clock::now() - begun;
  ::close(listener);
  EXPECT_FALSE(watchdog.fired()) << "still waiting after a minute";
  EXPECT_LT(took, 20s);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "kestrune: [unixODBC][FreeTDS][SQL Server]Timeout expired\r\n"
            "[unixODBC][FreeTDS][SQL Server]Unable to connect to data source.\n");
  EXPECT_EQ(result.out, kBanner + kClosedSystemTable);
}
