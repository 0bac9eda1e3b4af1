#include "support/Expected.h"
#include "support/KestruneFixture.h"
#include "support/WineTexts.h"

#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

// Kestrune.exe under Wine, whose ODBC layer hands the calls on to this
// machine's unixODBC and so reaches the same throwaway data source.
namespace {


const std::string kHeader = "AuditID\tAuditDate\tEventID\tWinUser\tWinComputer\tLogonUser\r\n";

class WindowsBuild : public KestruneTest {
 protected:
  void SetUp() override {
    KestruneTest::SetUp();
    keepLineBreaks_ = true;
  }

  // Runs a shell script in the test's Wine prefix.
  std::function<RunResult(const std::string&)> shell() {
    return [this](const std::string& script) { return runShell(script); };
  }
};

}  // namespace

TEST_F(WindowsBuild, UsageTextEndsItsLinesTheWindowsWay) {
  RunResult result = run({});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, windowsLines(kUsage));
}

TEST_F(WindowsBuild, MissingAliasIsReported) {
  defineDataSource("OrvaneTest");
  RunResult result = run({"/StopAudit"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, windowsLines(kBanner + "Error: An Orvane database alias is not present.\n" + kClosedSystemTable));
}

TEST_F(WindowsBuild, StopAuditThroughTheRealDriver) {
  createEventAudit();
  dbo("UPDATE System SET Rev = 1");
  RunResult result = run({"/stopaudit"}, {.environment = {{"KESTRUNE_TRACE_SQL", path("trace.sql")}}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, windowsLines(kBanner + "Auditing stopped.\n"));
  EXPECT_EQ(query("SELECT * FROM System"), "1|Orvane|NULL\n2|Second row|1\n");
  EXPECT_EQ(query("SELECT count(*) FROM sqlite_master WHERE name = 'EventAudit'"), "0\n");
  EXPECT_EQ(readFile(path("trace.sql")), traced(kOpenSystem) + traced(kEditSystem) + traced(kPostSystem) + traced(kDropTable));
}

TEST_F(WindowsBuild, UnattendedOpenFailureGoesToStandardErrorNotToABox) {
  dbo("DROP TABLE System");
  RunResult result = run({"/stopaudit"});  // standard error is a pipe: no one could answer a box
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "Kestrune: [SQLite]no such table: dbo.System (1)\r\n");
  EXPECT_EQ(result.out, windowsLines(kBanner + kClosedSystemTable));
}

TEST_F(WindowsBuild, DumpUsesTheUsersLocaleAndNamesBeyondTheCodePage) {
  createEventAudit();
  dbo("INSERT INTO EventAudit VALUES (2, '2026-12-15 14:30:05', 7, 'WinU', 'PC-15', NULL)");
  dbo("INSERT INTO EventAudit VALUES (1, '2026-01-02 00:00:00', 3, NULL, NULL, NULL)");
  struct Case {
    const char* lang;
    const char* lines;
  } cases[] = {
      {"en_US.UTF-8", "1\t1/2/2026\t3\t\t\t\r\n2\t12/15/2026 2:30:05 PM\t7\tWinU\tPC-15\t\r\n"},
      {"en_GB.UTF-8", "1\t02/01/2026\t3\t\t\t\r\n2\t15/12/2026 14:30:05\t7\tWinU\tPC-15\t\r\n"},
  };
  for (const Case& c : cases) {
    RunResult result = run({"/DumpAudit", "Übersicht.txt"}, {.environment = {{"LANG", c.lang}}});
    EXPECT_EQ(result.status, 0) << c.lang;
    EXPECT_EQ(result.out, windowsLines(kBanner + "Audit file dumped.\n"));
    EXPECT_EQ(readFile(path("Übersicht.txt")), kHeader + c.lines) << c.lang;
  }
}

TEST_F(WindowsBuild, FailedDumpKeepsThePreviousFileAndFileErrorsAreNamed) {
  ::mkdir(path("a directory").c_str(), 0755);
  writeFile(path("EventAudit.txt"), "the previous dump\r\n");
  struct Case {
    const char* file;
    const char* error;
  } cases[] = {
      {"EventAudit.txt", "Error: [SQLite]no such table: EventAudit (1)\n"},
      {"missing\\EventAudit.txt", "Error: Invalid filename\n"},
      {"a directory", "Error: File access denied\n"},
  };
  for (const Case& c : cases) {
    RunResult result = run({"/dumpaudit", c.file});
    EXPECT_EQ(result.status, 2) << c.file;
    EXPECT_EQ(result.out, windowsLines(kBanner + c.error)) << c.file;
  }
  EXPECT_EQ(readFile(path("EventAudit.txt")), "the previous dump\r\n");
  int entries = 0;
  if (DIR* dir = ::opendir(directory_.c_str())) {
    while (dirent* entry = ::readdir(dir)) entries += std::string(entry->d_name).find(".tmp") != std::string::npos;
    ::closedir(dir);
  }
  EXPECT_EQ(entries, 0) << "a temporary file was left behind";
}

TEST_F(WindowsBuild, SettingsComeFromTheUsersApplicationData) {
  createEventAudit();
  std::string folder = std::string(KESTRUNE_WINEPREFIX) + "/drive_c/users/" +
                       (std::getenv("USER") ? std::getenv("USER") : "root") + "/AppData/Roaming/Kestrune";
  std::filesystem::create_directories(folder);
  writeFile(folder + "/kestrune.conf", "DatabasePassword=from-app-data\r\n");
  ::chmod((folder + "/kestrune.conf").c_str(), 0600);  // Wine shows the mode as the file's ACL
  RunResult result = run({"/stopaudit"}, {.environment = {{"KESTRUNE_DATABASE_PASSWORD", ""}}});
  std::filesystem::remove_all(folder);
  EXPECT_EQ(result.out, windowsLines(kBanner + "Auditing stopped.\n"));
  EXPECT_EQ(result.err, "");
}

// Wine shows a file's mode as its ACL: the user and SYSTEM have full
// control, and Everyone what the mode gives others. The warning says how
// to make the file private with icacls.
TEST_F(WindowsBuild, ASettingsFileThatOthersMayReadOrWriteIsRefused) {
  std::string settings = path("kestrune.conf");
  std::string windowsName = windowsPath(settings);
  // Wine shows Everyone's entry as the file's own, which icacls then takes away.
  const std::string icacls =
      "icacls \"" + windowsName + "\" /inheritance:r /grant:r \"%USERNAME%\":F /remove:g *S-1-1-0)";
  struct Case {
    const char* text;
    mode_t mode;
    std::string warning;  // "" when the file is used
  } cases[] = {
      {"DatabasePassword=file-secret\r\n", 0644,
       "holds a password but can be read by others; it is not used (make it readable by its owner only: " + icacls},
      {"DatabaseUserName=OrvaneProg\r\n", 0646,
       "can be written by others; it is not used (make it writable by its owner only: " + icacls},
      {"DatabaseUserName=OrvaneProg\r\n", 0644, ""},  // no password: others may read it
      {"DatabasePassword=file-secret\r\n", 0600, ""},
  };
  for (const Case& c : cases) {
    dbo("DROP TABLE IF EXISTS EventAudit");
    createEventAudit();
    writeFile(settings, c.text);
    ::chmod(settings.c_str(), c.mode);
    // The password from the environment where the file holds none.
    bool filePassword = std::string(c.text).find("Password") != std::string::npos;
    RunResult result = run({"/stopaudit"}, {.environment = {{"KESTRUNE_DATABASE_PASSWORD", filePassword ? "" : "secret"},
                                                            {"KESTRUNE_SETTINGS", windowsName}}});
    if (c.warning.empty()) {
      EXPECT_EQ(result.out, windowsLines(kBanner + "Auditing stopped.\n")) << c.text << c.mode;
      EXPECT_EQ(result.err, "") << c.text << c.mode;
    } else {
      EXPECT_EQ(result.err.rfind("Kestrune: warning: settings file " + windowsName + " " + c.warning + "\r\n", 0), 0u)
          << result.err;
    }
    EXPECT_EQ((result.out + result.err).find("file-secret"), std::string::npos);
  }
}

// Where standard output and error are no console, the messages are in the
// console's code page (437 in Wine's American English), as cmd and
// PowerShell 5.1 read a program's output, or in UTF-8 when asked. The
// driver's message is read wide, whatever the code page.
TEST_F(WindowsBuild, RedirectedMessagesAreInTheOemCodePageUnlessUtf8IsAsked) {
  createEventAudit();
  dbo("UPDATE System SET Rev = 1");
  dbo("CREATE TRIGGER refused BEFORE UPDATE ON System BEGIN SELECT RAISE(ABORT, '\u00dcberwachung \u20ac'); END");
  std::string missing = windowsPath(path("Gr\u00f6\u00dfe.conf"));
  struct Case {
    const char* encoding;
    std::string message, settings;
  } cases[] = {
      {"", "\x9A" "berwachung ?", "Gr\x94\xE1" "e.conf"},
      {"UTF-8", "\u00dcberwachung \u20ac", "Gr\u00f6\u00dfe.conf"},
      {"utf8", "\u00dcberwachung \u20ac", "Gr\u00f6\u00dfe.conf"},
  };
  for (const Case& c : cases) {
    RunResult result = run({"/stopaudit"}, {.environment = {{"KESTRUNE_MESSAGE_ENCODING", c.encoding},
                                                            {"KESTRUNE_SETTINGS", missing}}});
    EXPECT_EQ(result.status, 2) << c.encoding;
    EXPECT_EQ(result.out, windowsLines(kBanner + "Error: [SQLite]" + c.message + " (19)\n")) << c.encoding;
    EXPECT_NE(result.err.find(c.settings + " named by KESTRUNE_SETTINGS does not exist"), std::string::npos)
        << c.encoding << ": " << result.err;
  }
}

namespace {

// A key that `wine reg add` makes in one registry view, gone at the end of
// the case.
class RegistryKey {
 public:
  using Shell = std::function<RunResult(const std::string&)>;
  RegistryKey(Shell shell, std::string key, std::string view)
      : shell_(std::move(shell)), key_(std::move(key)), view_(std::move(view)) {}
  ~RegistryKey() { shell_("wine reg delete '" + key_ + "' /f /reg:" + view_); }
  RunResult add() { return shell_("wine reg add '" + key_ + "' /v Driver /d 'SQL Server' /f /reg:" + view_); }

 private:
  Shell shell_;
  std::string key_, view_;
};

}  // namespace

// Windows keeps the system data sources of 32-bit and 64-bit programs in two
// views of HKLM\SOFTWARE; user data sources under HKCU\Software are one set
// for both. Under Wine the process's own data sources are unixODBC's, and the
// registry only tells the tool where else OrvaneCS is defined.
TEST_F(WindowsBuild, ASystemDataSourceOfTheOtherBitnessIsNamed) {
  const bool x64 = std::string(KESTRUNE_WINDOWS_ARCH) == "x64";
  const std::string own = x64 ? "64" : "32", other = x64 ? "32" : "64";
  const std::string hint = "Kestrune: OrvaneCS is defined for " + other + "-bit programs; run the " + other +
                           "-bit Kestrune.exe (the " + (x64 ? "x86" : "x64") + " build) instead.\r\n";
  const std::string system = "HKLM\\Software\\ODBC\\ODBC.INI\\";
  const std::string user = "HKCU\\Software\\ODBC\\ODBC.INI\\";
  struct Case {
    std::string key, view, err;
  } cases[] = {
      {system + "OrvaneCS", other, hint},
      {system + "orvanecs", other, hint},  // data source names are matched without regard to case
      {system + "OrvaneCS", own, ""},
      {user + "OrvaneCS", other, ""},
      {system + "OrvaneTest", other, ""},
  };
  defineDataSource("OrvaneTest");
  for (const Case& c : cases) {
    RegistryKey key(shell(), c.key, c.view);
    ASSERT_EQ(key.add().status, 0) << c.key;
    RunResult result = run({"/stopaudit"});
    EXPECT_EQ(result.status, 2) << c.key << " /reg:" << c.view;
    EXPECT_EQ(result.out, windowsLines(kBanner + "Error: An Orvane database alias is not present.\n" +
                                       kClosedSystemTable))
        << c.key << " /reg:" << c.view;
    EXPECT_EQ(result.err, c.err) << c.key << " /reg:" << c.view;
  }
}

TEST_F(WindowsBuild, ADataSourceOfItsOwnIsUsedWhateverTheOtherBitnessDefines) {
  createEventAudit();
  RegistryKey key(shell(), "HKLM\\Software\\ODBC\\ODBC.INI\\OrvaneCS",
                  std::string(KESTRUNE_WINDOWS_ARCH) == "x64" ? "32" : "64");
  ASSERT_EQ(key.add().status, 0);
  RunResult result = run({"/stopaudit"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, windowsLines(kBanner + "Auditing stopped.\n"));
  EXPECT_EQ(result.err, "");
}

namespace {

// The user's long time format (HKCU\Control Panel\International\sTimeFormat)
// set to a picture of one's own in the British locale, and given back its
// value at the end of the case. Wine writes the locale's own values there
// whenever a program starts in another locale, so every step runs in en_GB.
class UserLongTimeFormat {
 public:
  using Shell = std::function<RunResult(const std::string&)>;
  UserLongTimeFormat(Shell shell, const std::string& picture) : shell_(std::move(shell)) {
    std::string shown = shell_("wine reg query " + kKey + " /v sTimeFormat").out;
    if (std::size_t type = shown.find("REG_SZ"); type != std::string::npos) {
      std::size_t value = shown.find_first_not_of(' ', type + 6);
      previous_ = shown.substr(value, shown.find_first_of("\r\n", value) - value);
    }
    set_ = set(picture);
  }
  ~UserLongTimeFormat() {
    if (!previous_.empty()) set(previous_);
  }
  const std::string& previous() const { return previous_; }
  const RunResult& setting() const { return set_; }

 private:
  RunResult set(const std::string& picture) {
    return shell_("wine reg add " + kKey + " /v sTimeFormat /d '" + picture + "' /f");
  }

  inline static const std::string kKey = "'HKCU\\Control Panel\\International'";
  Shell shell_;
  std::string previous_;
  RunResult set_;
};

}  // namespace

// A time picture without seconds still gets them: the long time form always
// shows two-digit seconds, after the separator the picture puts between
// hours and minutes (which shows that the user's picture is the one used).
TEST_F(WindowsBuild, ALongTimeFormatWithoutSecondsStillShowsThem) {
  createEventAudit();
  dbo("INSERT INTO EventAudit VALUES (2, '2026-12-15 14:30:05', 7, 'WinU', 'PC-15', NULL)");
  const RunOptions british = {.environment = {{"LANG", "en_GB.UTF-8"}}};
  struct Case {
    const char* picture;
    const char* date;
  } cases[] = {
      {"HH:mm", "15/12/2026 14:30:05"},
      {"HH.mm", "15/12/2026 14.30.05"},
  };
  for (const Case& c : cases) {
    UserLongTimeFormat format([this, british](const std::string& script) { return runShell(script, british); },
                              c.picture);
    ASSERT_EQ(format.previous(), "HH:mm:ss");
    ASSERT_EQ(format.setting().status, 0) << format.setting().err;
    RunResult result = run({"/DumpAudit"}, british);
    EXPECT_EQ(result.status, 0) << c.picture;
    EXPECT_EQ(result.out, windowsLines(kBanner + "Audit file dumped.\n")) << c.picture;
    EXPECT_EQ(readFile(path("EventAudit.txt")), kHeader + "2\t" + c.date + "\t7\tWinU\tPC-15\t\r\n") << c.picture;
  }
}
