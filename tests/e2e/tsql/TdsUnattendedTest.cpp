#include "support/Expected.h"
#include "support/Interruptions.h"
#include "support/LoopbackListener.h"
#include "support/SmallFilesystem.h"
#include "support/TdsFixture.h"
#include "support/TdsServerTexts.h"

#include <atomic>
#include <csignal>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// A run from a scheduler against a T-SQL server that is slow, goes away,
// or is interrupted: it ends, says why, and leaves no debris.
namespace {

using namespace std::chrono_literals;

// The attention packet in FreeTDS's packet log (TDSDUMP): type 6, last
// packet, eight bytes long.
const std::string kAttention = "\n0000 06 01 00 08 00 00 01 00";

// Stands between the client and the server, one connection at a time, and
// counts the bytes of the server's that the client took.
class CountingProxy {
 public:
  CountingProxy(const std::string& host, const std::string& port) : host_(host), port_(port), listener_(4) {
    thread_ = std::thread([this] { serve(); });
  }
  ~CountingProxy() {
    stop_ = true;
    ::shutdown(listener_.fd(), SHUT_RDWR);
    thread_.join();
  }
  CountingProxy(const CountingProxy&) = delete;
  CountingProxy& operator=(const CountingProxy&) = delete;

  int port() const { return listener_.port(); }

  // The bytes the client took since the last call, once its connection is over.
  std::size_t takeCount() {
    for (int i = 0; i < 500 && busy_; ++i) std::this_thread::sleep_for(10ms);
    return toClient_.exchange(0);
  }

 private:
  int connectToServer() {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host_.c_str(), port_.c_str(), &hints, &found) != 0) return -1;
    int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
      ::close(fd);
      fd = -1;
    }
    ::freeaddrinfo(found);
    return fd;
  }

  void serve() {
    while (!stop_) {
      int client = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      busy_ = true;
      if (int server = connectToServer(); server >= 0) {
        pump(client, server);
        ::close(server);
      }
      ::close(client);
      busy_ = false;
    }
  }

  void pump(int client, int server) {
    char chunk[65536];
    while (!stop_) {
      pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (::poll(fds, 2, 100) <= 0) continue;
      for (int from = 0; from < 2; ++from) {
        if (fds[from].revents == 0) continue;
        ssize_t n = ::recv(fds[from].fd, chunk, sizeof chunk, 0);
        if (n <= 0) return;
        for (ssize_t sent = 0; sent < n;) {
          ssize_t m = ::send(fds[1 - from].fd, chunk + sent, static_cast<std::size_t>(n - sent), MSG_NOSIGNAL);
          if (m <= 0) return;
          sent += m;
          if (from == 1) toClient_ += static_cast<std::size_t>(m);
        }
      }
    }
  }

  std::string host_, port_;
  LoopbackListener listener_;
  std::atomic<bool> stop_{false}, busy_{false};
  std::atomic<std::size_t> toClient_{0};
  std::thread thread_;
};

class TdsUnattended : public TdsTest {
 protected:
  // About a million audit rows, made by doubling: more than the socket
  // buffers hold, so the server is still sending while the dump runs.
  void fillEventAudit() {
    createTdsEventAudit();
    for (const std::string& statement : kFillTdsEventAudit) execute(statement);
  }

  // Runs /dumpaudit and, once rows are being written, does `act` to it.
  template <typename Act>
  RunResult dumpAndThen(Act act) {
    writeFile(path("EventAudit.txt"), "the previous dump\r\n");
    StartedRun started = start({"/dumpaudit"});
    Watchdog watchdog(started, 180s);
    EXPECT_NE(waitForDumpData(directory_, "EventAudit.txt"), "") << "the dump wrote nothing";
    act(started);
    RunResult result = finish(started);
    EXPECT_FALSE(watchdog.fired()) << "the run did not end";
    EXPECT_EQ(readFile(path("EventAudit.txt")), "the previous dump\r\n");
    EXPECT_EQ(filesLeft({"EventAudit.txt"}), Names{}) << "a temporary file was left behind";
    return result;
  }

  // Waits until `file` holds `text`, after `earlier` when that is given;
  // false if it did not within `limit`.
  static bool waitForText(const std::string& file, const std::string& text, const std::string& earlier = "",
                          std::chrono::seconds limit = 30s) {
    for (auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;) {
      std::string content = readFile(file);
      std::size_t from = earlier.empty() ? 0 : content.find(earlier);
      if (from != std::string::npos && content.find(text, from) != std::string::npos) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
};

}  // namespace

TEST_F(TdsUnattended, StatementTimeoutCancelsADropThatWaitsForALock) {
  ASSERT_EQ(run({"/startaudit"}).status, 0);
  // Another session is in the middle of writing to the audit table.
  execute("BEGIN TRANSACTION; INSERT INTO dbo.EventAudit (EventID) VALUES (1)");
  StartedRun started = start({"/stopaudit"}, {.environment = {{"KESTRUNE_DATABASE_QUERY_TIMEOUT", "2"}}});
  Watchdog watchdog(started, 60s);
  RunResult result = finish(started);
  EXPECT_FALSE(watchdog.fired()) << "the drop was still waiting after a minute";
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, kBanner + "Error: " + server_says::kQueryTimeout + "\n");
  // The switch went off first, as always; the table is still there. (This
  // server does not cancel a statement waiting for a lock when asked to, and
  // drops the table once the other session lets go; SQL Server does cancel.)
  EXPECT_EQ(select("SELECT Rev FROM dbo.System WHERE SystemID = 1"), "NULL\n");
  EXPECT_EQ(select("SELECT count(*) FROM sys.tables WHERE name = 'EventAudit'"), "1\n");
  execute("ROLLBACK");
}

TEST_F(TdsUnattended, ConnectionLostMidDumpIsReportedAndKeepsThePreviousFile) {
  if (const std::string& why = whyUnnamedFilesOfARunCannotBeSeen(); !why.empty()) GTEST_SKIP() << why;
  fillEventAudit();
  // Held still while its session is ended, so that the server cannot have
  // sent the last row first; the rows in the socket buffers come, then the end.
  RunResult result = dumpAndThen([this](const StartedRun& started) {
    ::kill(started.pid, SIGSTOP);
    endOtherSessions();
    ::kill(started.pid, SIGCONT);
  });
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, kBanner + "Error: " + server_says::kConnectionLost + "\n");
}

TEST_F(TdsUnattended, FullDiskEndsTheFetchAtOnce) {
  std::string small = path("small");
  SmallFilesystem filesystem(small, "2m");
  if (!filesystem.whyNotMounted().empty()) GTEST_SKIP() << filesystem.whyNotMounted();
  fillEventAudit();  // about 50 MB of dump
  CountingProxy proxy(server_->host, server_->port);
  TdsServer direct = *server_;
  server_->host = "127.0.0.1";
  server_->port = std::to_string(proxy.port());
  defineTdsDataSource();
  *server_ = direct;

  RunResult full = run({"/dumpaudit", "full.txt"});
  std::size_t fullResult = proxy.takeCount();
  EXPECT_EQ(full.out, kBanner + "Audit file dumped.\n");
  writeFile(small + "/EventAudit.txt", "the previous dump\r\n");
  RunResult failed = run({"/dumpaudit", small + "/EventAudit.txt"});
  std::size_t untilTheEnd = proxy.takeCount();
  EXPECT_EQ(failed.out, kBanner + "Error: I/O error 28\n");
  // Some 2 MB were written when the disk was full; what the server had sent
  // by then is all that was read.
  EXPECT_LT(untilTheEnd, fullResult / 4) << "the rest of the result was read after the failure";
  EXPECT_EQ(readFile(small + "/EventAudit.txt"), "the previous dump\r\n");
}

TEST_F(TdsUnattended, InterruptedSwitchCancelsTheStatementThatWaitsForALock) {
  struct Case {
    const char* command;
    const char* revBefore;
    const char* revWhenCarriedOut;
  } cases[] = {{"/startaudit", "NULL\n", "1\n"}, {"/stopaudit", "1\n", "NULL\n"}};
  for (const Case& c : cases) {
    EXPECT_EQ(select("SELECT Rev FROM dbo.System WHERE SystemID = 1"), c.revBefore) << c.command;
    // Another session holds the row of the switch.
    execute("BEGIN TRANSACTION; UPDATE dbo.System SET Name = Name WHERE SystemID = 1");
    std::string log = path(std::string(c.command + 1) + ".tdsdump");
    StartedRun started = start({c.command}, {.environment = {{"TDSDUMP", log}}});
    Watchdog watchdog(started, 60s);
    EXPECT_TRUE(waitForText(log, "SQLExecDirect")) << c.command;
    EXPECT_TRUE(waitForText(log, "UPDATE \"dbo\".\"System\"")) << "the switch was not sent: " << c.command;
    ::kill(started.pid, SIGTERM);
    RunResult result = finish(started);
    EXPECT_FALSE(watchdog.fired()) << "the run did not end: " << c.command;
    EXPECT_EQ(result.signal, SIGTERM) << c.command << ": " << result.err;
    EXPECT_EQ(result.out, kBanner) << c.command;
    std::string packets = readFile(log);
    EXPECT_NE(packets.find(kAttention, packets.find("UPDATE \"dbo\".\"System\"")), std::string::npos)
        << "no cancel was sent after the switch: " << c.command;
    execute("ROLLBACK");
    // /startaudit's switch is rolled back with the rest of its work, by the
    // run or, once it has ended, by the server. /stopaudit's stands alone:
    // SQL Server cancels the waiting statement; this server carries it out
    // once the lock is free.
    bool inATransaction = std::string(c.command) == "/startaudit";
    std::string expected =
        inATransaction || server_says::kCancelsAStatementWaitingForALock ? c.revBefore : c.revWhenCarriedOut;
    std::string rev;
    for (int i = 0; i < 100 && (rev = select("SELECT Rev FROM dbo.System WHERE SystemID = 1")) != expected; ++i) {
      std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(rev, expected) << c.command;
    if (inATransaction) {
      EXPECT_EQ(select("SELECT count(*) FROM sys.tables WHERE name = 'EventAudit'"), "0\n");
      execute("UPDATE dbo.System SET Rev = 1 WHERE SystemID = 1");  // the next case starts from auditing on
    }
  }
}

TEST_F(TdsUnattended, ConnectionKilledBeforeTheSwitchLeavesNothingMade) {
  execute("UPDATE dbo.System SET Rev = 4 WHERE SystemID = 1");
  // The switch waits for the row another session holds; meanwhile the table
  // and both constraints have been made, in the run's transaction.
  execute("BEGIN TRANSACTION; UPDATE dbo.System SET Name = Name WHERE SystemID = 1");
  std::string log = path("startaudit.tdsdump");
  StartedRun started = start({"/startaudit"}, {.environment = {{"TDSDUMP", log}}});
  Watchdog watchdog(started, 60s);
  EXPECT_TRUE(waitForText(log, "UPDATE \"dbo\".\"System\"")) << "the switch was not sent";
  endOtherSessions();
  execute("ROLLBACK");
  RunResult result = finish(started);
  EXPECT_FALSE(watchdog.fired()) << "the run did not end";
  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_EQ(result.out.rfind(kBanner + "Error: ", 0), 0u) << result.out;
  EXPECT_EQ(result.out.find("Auditing started."), std::string::npos) << result.out;
  EXPECT_EQ(select("SELECT count(*) FROM sys.tables WHERE name = 'EventAudit'"), "0\n");
  EXPECT_EQ(select("SELECT Rev FROM dbo.System WHERE SystemID = 1"), "4\n");
  // Nothing is in the way of the next run.
  RunResult again = run({"/startaudit"});
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(select("SELECT Rev FROM dbo.System WHERE SystemID = 1"), "1\n");
}

TEST_F(TdsUnattended, SecondInterruptionEndsTheRunAtOnce) {
  ASSERT_EQ(run({"/startaudit"}).status, 0);
  execute("BEGIN TRANSACTION; UPDATE dbo.System SET Name = Name WHERE SystemID = 1");
  std::string log = path("stopaudit.tdsdump");
  StartedRun started = start({"/stopaudit"}, {.environment = {{"TDSDUMP", log}}});
  Watchdog watchdog(started, 60s);
  EXPECT_TRUE(waitForText(log, "UPDATE \"dbo\".\"System\"")) << "the switch was not sent";
  ::kill(started.pid, SIGTERM);
  // The cancel went out (the one after the switch: freeing a statement with
  // rows left sends one too), and this server goes on waiting: the run
  // would end by the first signal once its time is up.
  EXPECT_TRUE(waitForText(log, kAttention, "UPDATE \"dbo\".\"System\"")) << "no cancel was sent";
  ::kill(started.pid, SIGINT);
  RunResult result = finish(started);
  EXPECT_FALSE(watchdog.fired());
  EXPECT_EQ(result.signal, SIGINT) << result.err;
  execute("ROLLBACK");
}
