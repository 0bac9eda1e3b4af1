#include "support/Expected.h"
#include "support/Interruptions.h"
#include "support/KestruneFixture.h"
#include "support/LoopbackListener.h"
#include "support/TdsDatabase.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Who may choose the login: the settings file only when no one else may
// write it (or read the password it holds), and nothing of it in a warning.
namespace {

using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;

class SettingsFile : public KestruneTest {
 protected:
  void SetUp() override {
    KestruneTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (::geteuid() != 0) GTEST_SKIP() << "files of another user's, and runs as one, need root";
    // Open to user nobody too.
    ::chmod(directory_.c_str(), 0777);
    for (const char* file : {"odbc.ini", "odbcinst.ini", "orvane.db", "orvane.db.dbo"}) {
      ::chmod(path(file).c_str(), 0666);
    }
  }

  // What a run says of the settings file `file`, with no password but the file's.
  RunResult runWith(const std::string& file, bool unprivileged = false, const char* password = "") {
    return run({"/nothing"}, {.unprivileged = unprivileged,
                              .environment = {{"KESTRUNE_SETTINGS", file}, {"KESTRUNE_DATABASE_PASSWORD", password}}});
  }
};

// The error number with which user nobody fails to open `file`, 0 if it opens.
int errorOpeningAsNobody(const std::string& file) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) _exit(255);
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    _exit(fd >= 0 ? 0 : errno);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST_F(SettingsFile, IsUsedOnlyWhenNoOneElseMayWriteIt) {
  const std::string file = path("kestrune.conf");
  const std::string used = "kestrune: warning: " + file + ", line 3: unknown setting 'Colour'; ignored\n";
  const std::string writable = "kestrune: warning: settings file " + file +
                               " can be written by others; it is not used (make it writable by its owner only: "
                               "chmod 600 " + file + ")\n";
  const std::string foreign = "kestrune: warning: settings file " + file +
                              " belongs to another user; it is not used (make it your own: chown root " + file +
                              " as root, then chmod 600 " + file + ")\n";
  struct Case {
    mode_t mode;
    uid_t owner;
    bool asNobody;
    bool holdsPassword;
    const std::string* refusal;  // nullptr where the file is used
  } cases[] = {
      {0600, 0, false, true, nullptr},
      {0602, 0, false, true, &writable},
      {0620, 0, false, true, &writable},
      {0622, 0, false, true, &writable},
      // Its writer chooses the login even where the password comes from elsewhere.
      {0664, 0, false, false, &writable},
      {0600, kNobody, false, true, &foreign},
      {0600, kNobody, true, true, nullptr},
      // Root's files may be used by anyone who may read them.
      {0644, 0, true, false, nullptr},
  };
  for (const Case& c : cases) {
    writeFile(file, std::string("DatabaseUserName=auditor\n") +
                        (c.holdsPassword ? "DatabasePassword=file-secret\n" : "# no password\n") + "Colour=red\n");
    ASSERT_EQ(::chown(file.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    std::string what = "mode " + std::to_string(c.mode) + ", owner " + std::to_string(c.owner) +
                       (c.asNobody ? ", run as nobody" : ", run as root");

    RunResult result = runWith(file, c.asNobody, c.holdsPassword ? "" : "env-secret");
    EXPECT_EQ(result.status, 2) << what;  // the usage text of an unknown command word
    if (c.refusal == nullptr) {
      EXPECT_EQ(result.out, kBanner + kUsage) << what;
      EXPECT_EQ(result.err, used) << what;
    } else if (c.holdsPassword) {
      // Refused, so there is no password at all.
      EXPECT_EQ(result.err.rfind(*c.refusal + "kestrune: No database password is set", 0), 0u)
          << what << "\n" << result.err;
    } else {
      EXPECT_EQ(result.err, *c.refusal) << what;
    }
    EXPECT_EQ(result.err.find("file-secret"), std::string::npos) << what;
  }
}

TEST_F(SettingsFile, WarningsShowNoPartOfALineButAMistypedName) {
  const std::string file = path("kestrune.conf");
  writeFile(file,
            "DatabasePassword: Se=cr3t-Xyz\n"
            "Orv4ne=Prog-Secret\n"
            "databasepassword = file-secret\n"
            "DumpEncodng = UTF-8\n"
            "DATABASELOGINTIMEOUT = 12x45\n"
            "Prog-Secret\n");
  ::chmod(file.c_str(), 0600);
  RunResult result = runWith(file);
  std::string where = "kestrune: warning: " + file + ", line ";
  EXPECT_EQ(result.err, where + "1: unknown setting; ignored\n" +
                        where + "2: unknown setting; ignored\n" +
                        where + "4: unknown setting 'DumpEncodng'; ignored\n" +
                        where + "5: DatabaseLoginTimeout is not a number of seconds from 0 to 2073600; 15 is used\n" +
                        where + "6: not of the form Name=Value; ignored\n");
  // The password of line 3 logged in.
  EXPECT_EQ(result.out, kBanner + kUsage);
}

TEST_F(SettingsFile, RunIsKeptFromOtherProcessesOfItsUser) {
  if (std::string(FREETDS_ODBC_DRIVER).empty()) GTEST_SKIP() << "FreeTDS (tdsodbc) is not installed";
  // Held in its login, with the password in its environment and memory.
  LoopbackListener server;
  writeFile(path("odbcinst.ini"), freeTdsDriverEntry());
  writeFile(path("odbc.ini"), tdsDataSource({.host = "127.0.0.1", .port = std::to_string(server.port())}, "orvane"));
  StartedRun started = start({"/stopaudit"}, {.unprivileged = true,
                                              .environment = {{"KESTRUNE_DATABASE_LOGIN_TIMEOUT", "120"}}});
  Watchdog watchdog(started, 60s);
  ASSERT_TRUE(server.accepted(30s)) << "the run never connected";

  std::string proc = "/proc/" + std::to_string(started.pid);
  std::string status = readFile(proc + "/status");
  EXPECT_NE(status.find("\nUid:\t65534\t65534\t65534\t65534\n"), std::string::npos) << status;
  // Its directory keeps the user's id, for ps to show.
  for (const char* entry : {"/environ", "/mem", "/status", "/fd"}) {
    struct stat owner {};
    ASSERT_EQ(::stat((proc + entry).c_str(), &owner), 0) << entry;
    EXPECT_EQ(owner.st_uid, 0u) << proc << entry << " belongs to the run's user";
  }
  EXPECT_EQ(errorOpeningAsNobody(proc + "/environ"), EACCES) << "another process of the user read its environment";

  ::kill(started.pid, SIGKILL);
  RunResult result = finish(started);
  EXPECT_EQ(result.signal, SIGKILL) << result.err;
  EXPECT_FALSE(watchdog.fired());
}
