/*
 * Runs the kestrune binary in a throwaway directory against an ODBC data source backed by SQLite.
 * SetUp writes odbcinst.ini and odbc.ini into a fresh temporary directory and seeds dbo.System in
 * orvane.db.dbo. The dbo and query helpers open that file directly through sqlite3, either alone
 * or attached as the schema dbo. run, runShell and start all go through startSpawn, which forks
 * with a built environment and pipes for standard output and error. finish drains both pipes,
 * reaps the child and turns a sanitizer exit into a test failure, and TearDown removes the
 * directory along with whatever runs left in it.
 */
#include "support/KestruneFixture.h"

#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The status the sanitizers end a run with when they report: one that
// kestrune itself never ends with.
constexpr int kSanitizerStatus = 99;

// The dbo database on its own, or (`asSchema`) attached as the schema dbo
// of an empty one, as the data source sees it.
struct Database {
  // With asSchema the connection opens an empty in-memory database and attaches the file under the
  // name dbo, so names resolve as dbo.System; otherwise the file is opened directly and tables are
  // unqualified.
  Database(const std::string& file, bool asSchema) {
    // sqlite3_open fills db even when it fails, which lets its error message be read.
    if (sqlite3_open(asSchema ? ":memory:" : file.c_str(), &db) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    // Waits up to five seconds for a lock held by a running binary instead of failing at once with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    if (!asSchema) return;
    // %q doubles any single quotes in the path, so the path stays one SQL literal.
    char* attach = sqlite3_mprintf("ATTACH DATABASE '%q' AS dbo", file.c_str());
    int status = sqlite3_exec(db, attach, nullptr, nullptr, nullptr);
    sqlite3_free(attach);
    if (status != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  }
  ~Database() { sqlite3_close(db); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  sqlite3* db = nullptr;
};

// "" when the statements ran, else what failed.
std::string execute(const std::string& file, bool asSchema, const std::string& sql) {
  Database database(file, asSchema);
  char* error = nullptr;
  if (sqlite3_exec(database.db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return "";
  // The failing SQL is quoted with SQLite's message, or with "?" when SQLite gave none.
  std::string message = sql + ": " + (error ? error : "?");
  sqlite3_free(error);
  return message;
}

std::string rows(const std::string& file, bool asSchema, const std::string& sql) {
  Database database(file, asSchema);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(database.db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    return std::string("prepare failed: ") + sqlite3_errmsg(database.db);
  }
  std::string result;
  // Any step result other than SQLITE_ROW ends the loop, so an error partway through returns the
  // rows read so far with no message.
  while (sqlite3_step(statement) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      if (i != 0) result += "|";
      const unsigned char* text = sqlite3_column_text(statement, i);
      // sqlite3_column_text returns null for SQL NULL, which is shown as "NULL"; other values come
      // back as text, so the row (1, 'Orvane', NULL) becomes "1|Orvane|NULL".
      result += text ? reinterpret_cast<const char*>(text) : "NULL";
    }
    result += "\n";
  }
  sqlite3_finalize(statement);
  return result;
}

void readAvailable(int fd, std::string& into, bool& open) {
  char chunk[65536];
  ssize_t n = ::read(fd, chunk, sizeof chunk);
  if (n > 0) {
    into.append(chunk, static_cast<std::size_t>(n));
  } else if (n == 0 || errno != EINTR) {
    open = false;
  }
}

}  // namespace

void KestruneTest::SetUp() {
  const Target& target = Target::current();
  // A target this machine cannot run is skipped with its reason, whereas a misconfigured one fails
  // the test.
  if (!target.whyItCannotRun().empty()) GTEST_SKIP() << target.whyItCannotRun();
  ASSERT_EQ(target.misconfigured, "");
  program_ = target.program;
  environment_ = {{"PATH", target.path}};
  if (target.underWine()) {
    // insert does not replace existing entries, but environment_ was just reset to hold only PATH.
    environment_.insert({{"WINEPREFIX", target.winePrefix}, {"WINEDEBUG", "-all"}, {"LANG", "en_US.UTF-8"}});
    underWine_ = true;
  }
  // mkdtemp replaces the XXXXXX in place, so afterwards pattern holds the name of the created
  // directory.
  char pattern[] = "/tmp/kestrune-test-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  directory_ = pattern;
  // Kept loaded to the end of the run, so that a leak report can name it.
  writeFile(path("odbcinst.ini"), "[SQLite3 Test]\nDriver = " + target.sqliteOdbcDriver + "\nDontDLClose = 1\n");
  defineDataSource("OrvaneCS");
  dbo("CREATE TABLE System (ID integer PRIMARY KEY, Name text, Rev int)");
  dbo("INSERT INTO System VALUES (1, 'Orvane', NULL), (2, 'Second row', 7)");
}

void KestruneTest::TearDown() {
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

void KestruneTest::defineDataSource(const std::string& name) {
  writeFile(path("odbc.ini"), "[" + name + "]\n"
            "Driver = SQLite3 Test\n"
            "Database = " + path("orvane.db") + "\n"
            "StepAPI = 1\n"
            "LoadExt = " + Target::current().attachDbo + "\n");
}

void KestruneTest::createEventAudit() {
  dbo("CREATE TABLE EventAudit (AuditID bigint PRIMARY KEY, AuditDate datetime NOT NULL,"
      " EventID int NOT NULL, WinUser varchar(32), WinComputer varchar(15), LogonUser varchar(32))");
}

Names KestruneTest::filesLeft(const Names& kept) const {
  // Lists the fixture's own files, including orvane.db.dbo, which the dbo helpers write; anything
  // else filesLeftIn reports was made by a run or is in kept.
  Names expected = {"odbc.ini", "odbcinst.ini", "orvane.db", "orvane.db.dbo"};
  expected.insert(expected.end(), kept.begin(), kept.end());
  return filesLeftIn(directory_, expected);
}

void KestruneTest::fillEventAudit(int rows) {
  createEventAudit();
  // A recursive CTE generates rows 1 to `rows`, and each column cycles by a modulus: row 600 gets
  // EventID 18 and WinUser 'user100'.
  dbo("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
      ") INSERT INTO EventAudit SELECT i, datetime(1764547200 + i * 37, 'unixepoch'), i % 97,"
      " 'user' || (i % 500), 'PC-' || (i % 3000), 'logon' || (i % 250) FROM n");
}

void KestruneTest::dbo(const std::string& sql) {
  // FAIL() records a fatal failure and returns from this helper only; the calling test goes on
  // unless it checks for the failure.
  if (std::string failed = execute(path("orvane.db.dbo"), false, sql); !failed.empty()) FAIL() << failed;
}

std::string KestruneTest::query(const std::string& sql) { return rows(path("orvane.db.dbo"), false, sql); }

void KestruneTest::dboAsSchema(const std::string& sql) {
  if (std::string failed = execute(path("orvane.db.dbo"), true, sql); !failed.empty()) FAIL() << failed;
}

std::string KestruneTest::queryAsSchema(const std::string& sql) { return rows(path("orvane.db.dbo"), true, sql); }

std::string KestruneTest::readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void KestruneTest::writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

RunResult KestruneTest::run(const std::vector<std::string>& arguments, const RunOptions& options) {
  std::vector<std::string> argv = program_;
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return spawn(std::move(argv), options);
}

RunResult KestruneTest::runShell(const std::string& script, const RunOptions& options) {
  // Only the last element of program_ becomes the script's $0, so a script that calls "$0" runs
  // just that, without any words before it.
  return spawn({"/bin/sh", "-c", script, program_.back()}, options);
}

StartedRun KestruneTest::start(const std::vector<std::string>& arguments, const RunOptions& options) {
  std::vector<std::string> argv = program_;
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return startSpawn(std::move(argv), options);
}

RunResult KestruneTest::spawn(std::vector<std::string> arguments, const RunOptions& options) {
  StartedRun started = startSpawn(std::move(arguments), options);
  return finish(started);
}

StartedRun KestruneTest::startSpawn(std::vector<std::string> arguments, const RunOptions& options) {
  std::map<std::string, std::string> environment = {
      {"HOME", directory_},
      {"ODBCINI", path("odbc.ini")},
      {"ODBCSYSINI", directory_},
      {"KESTRUNE_DATABASE_PASSWORD", "test-secret"},
  };
  // Heeded only by a build with the sanitizers.
  environment["ASAN_OPTIONS"] = "exitcode=99:detect_leaks=1:fast_unwind_on_malloc=0";
  environment["LSAN_OPTIONS"] = "exitcode=99:print_suppressions=0:suppressions=" LSAN_SUPPRESSIONS;
  environment["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1";
  // The defaults are overridden first by the target's variables and then by the test's options, so
  // an option wins over both.
  for (const auto& [name, value] : environment_) environment[name] = value;
  for (const auto& [name, value] : options.environment) environment[name] = value;

  std::vector<std::string> envText;
  // std::map iterates in name order, so the environment is passed sorted. envp points into
  // envText, which must outlive the exec.
  for (const auto& [name, value] : environment) envText.push_back(name + "=" + value);
  std::vector<char*> envp, argv;
  for (std::string& entry : envText) envp.push_back(entry.data());
  envp.push_back(nullptr);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe");
  std::string cwd = options.workingDirectory.empty() ? directory_ : options.workingDirectory;
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(err[1], 2);
    // Closed leaves descriptor 1 shut, so writes to it fail with EBADF; Full points it at
    // /dev/full, so writes fail with ENOSPC.
    if (options.output == StandardOutput::Closed) {
      ::close(1);
    } else if (options.output == StandardOutput::Full) {
      int full = ::open("/dev/full", O_WRONLY);
      ::dup2(full, 1);
      ::close(full);
    } else {
      ::dup2(out[1], 1);
    }
    // After the dups the child keeps only descriptors 1 and 2, so the run holds no stray pipe
    // ends.
    for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    if (options.unprivileged && ::geteuid() == 0) {
      // Supplementary groups are dropped first and the gid before the uid, because after setuid
      // the process can no longer change them.
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(125);
    }
    // Statuses 125, 126 and 127 tell a failed privilege drop, chdir and exec apart.
    if (::chdir(cwd.c_str()) != 0) _exit(126);
    // Signals as a scheduler would leave them: none ignored or blocked.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(signal, SIG_DFL);
    ::execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // The parent keeps only the read ends; closing its write ends lets finish see end of file once
  // the child and its descendants have closed theirs.
  return {child, out[0], err[0]};
}

RunResult KestruneTest::finish(StartedRun& started) {
  RunResult result;
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    pollfd fds[2] = {{outOpen ? started.out : -1, POLLIN, 0}, {errOpen ? started.err : -1, POLLIN, 0}};
    // A closed stream is passed as -1, which poll ignores, and EINTR just leads to another poll.
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if (outOpen && fds[0].revents) readAvailable(started.out, result.out, outOpen);
    if (errOpen && fds[1].revents) readAvailable(started.err, result.err, errOpen);
  }
  ::close(started.out);
  ::close(started.err);
  int status = 0;
  ::waitpid(started.pid, &status, 0);
  // Reset so that the caller cannot use or close again the descriptors closed above.
  started = {};
  // A run ended by SIGKILL gets status 137 and signal 9.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (result.status == kSanitizerStatus) ADD_FAILURE() << "sanitizer report:\n" << result.err;
  if (underWine_ && !keepLineBreaks_) {
    for (std::string* text : {&result.out, &result.err}) {
      // Each CR LF becomes LF by erasing the CR, searching again from the start until none is
      // left.
      for (std::size_t at; (at = text->find("\r\n")) != std::string::npos;) text->erase(at, 1);
    }
  }
  return result;
}
