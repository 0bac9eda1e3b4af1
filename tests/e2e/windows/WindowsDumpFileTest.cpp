#include "support/Expected.h"
#include "support/KestruneFixture.h"
#include "support/WineTexts.h"

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

// The dump file of Kestrune.exe under Wine where a Windows administrator
// meets its edges: a target another program has open, long names and
// paths, and the attributes of the file it replaces.
namespace {

using namespace std::chrono_literals;

const std::string kHeader = "AuditID\tAuditDate\tEventID\tWinUser\tWinComputer\tLogonUser\r\n";
const std::string kDump = kHeader + "1\t1/2/2026\t3\tWinU\tPC-15\t\r\n";


class WindowsDumpFile : public KestruneTest {
 protected:
  // The temporary files in `directory` (the test's when empty): Kestrune's,
  // and any other that Wine's file calls make.
  int temporaries(const std::string& directory = "") {
    int count = 0;
    if (DIR* dir = ::opendir((directory.empty() ? directory_ : directory).c_str())) {
      while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        count += name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
      }
      ::closedir(dir);
    }
    return count;
  }

  // The letters of the file's attributes ("A" for a plain file, "AH" for a
  // hidden one).
  std::string attributes(const std::string& name) {
    return attributeLetters(runShell("wine attrib " + shellWord(name)).out);
  }

  void createAudit() {
    createEventAudit();
    dbo("INSERT INTO EventAudit VALUES (1, '2026-01-02 00:00:00', 3, 'WinU', 'PC-15', NULL)");
  }

  void TearDown() override {
    if (holding_) release();
    KestruneTest::TearDown();
  }

  // Has another Windows program hold a file of the test's directory open
  // for reading, with the sharing given (support/windows/HoldFile.cpp), until
  // release(); answers "held" once the file is open, else what it said.
  std::string hold(const std::string& file, const std::string& sharing) {
    const char* program = std::getenv("KESTRUNE_TEST_HOLD_FILE");
    if (program == nullptr || *program == '\0') return "KESTRUNE_TEST_HOLD_FILE is not set";
    holding_ = true;
    runShell("wine " + shellWord(program) + " " + shellWord(file) + " " + sharing + " release >held.txt 2>&1 </dev/null &");
    return holderSaid("held");
  }

  // Answers "released" once the holder has closed the file.
  std::string release() {
    holding_ = false;
    writeFile(path("release"), "");
    std::string said = holderSaid("released");
    std::filesystem::remove(path("release"));
    std::filesystem::remove(path("held.txt"));
    return said;
  }

 private:
  // The holder's last line once it is `line` or an error, or after a minute.
  std::string holderSaid(const std::string& line) {
    std::string said;
    for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;) {
      said = readFile(path("held.txt"));
      if (said.find(line + "\n") != std::string::npos || said.find(line + "\r\n") != std::string::npos ||
          said.find("error") != std::string::npos) {
        break;
      }
      std::this_thread::sleep_for(50ms);
    }
    said.erase(said.find_last_not_of("\r\n") + 1);
    std::size_t last = said.find_last_of('\n');
    return last == std::string::npos ? said : said.substr(last + 1);
  }

  bool holding_ = false;
};

}  // namespace

// On Windows the rename over a file that another program has open is
// refused; Wine refuses it likewise. Without the audit table, a query that
// ran would fail with the driver's "no such table": the file's own failure
// shows that none did.
TEST_F(WindowsDumpFile, ATargetThatCannotBeReplacedFailsBeforeTheQuery) {
  writeFile(path("EventAudit.txt"), "the previous dump\r\n");
  struct Case {
    const char* sharing;
    const char* error;
  } cases[] = {
      {"rw", "Error: I/O error 32\n"},  // a viewer that lets others read and write it, not rename it
      {"r", "Error: I/O error 32\n"},   // one that lets others only read it
      {"-", "Error: I/O error 32\n"},   // one that keeps it to itself
  };
  for (const Case& c : cases) {
    ASSERT_EQ(hold("EventAudit.txt", c.sharing), "held") << c.sharing;
    RunResult result = run({"/dumpaudit"});
    EXPECT_EQ(result.status, 2) << c.sharing;
    EXPECT_EQ(result.out, kBanner + c.error) << c.sharing;
    EXPECT_EQ(release(), "released") << c.sharing;
  }
  ::chmod(path("EventAudit.txt").c_str(), 0444);  // read-only to Windows
  RunResult result = run({"/dumpaudit"});
  ::chmod(path("EventAudit.txt").c_str(), 0644);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, kBanner + "Error: File access denied\n");
  EXPECT_EQ(readFile(path("EventAudit.txt")), "the previous dump\r\n");
  EXPECT_EQ(temporaries(), 0);
}

TEST_F(WindowsDumpFile, ATargetOpenWithFullSharingIsReplacedUnderTheProgramThatHasItOpen) {
  createAudit();
  writeFile(path("EventAudit.txt"), "the previous dump\r\n");
  ASSERT_EQ(hold("EventAudit.txt", "rwd"), "held");
  RunResult result = run({"/dumpaudit"});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n");
  EXPECT_EQ(readFile(path("EventAudit.txt")), kDump);
  EXPECT_EQ(release(), "released");
  EXPECT_EQ(temporaries(), 0) << "a temporary file was left behind";
}

// The temporary name adds ".kestrune-PID.tmp" to the target's: it is cut to
// the 255 characters of one name. A full path beyond MAX_PATH (259
// characters) is used in its \\?\ form; Wine takes it either way.
TEST_F(WindowsDumpFile, NamesUpTo255CharactersAndPathsBeyond259Work) {
  createAudit();
  const std::string nested = std::string(120, 'd') + "/" + std::string(120, 'e');
  std::filesystem::create_directories(path(nested));
  struct Case {
    std::string name;       // as the command line gives it
    std::string directory;  // where it is, in the test's directory
  } cases[] = {
      {std::string(238, 'a'), ""},
      {std::string(239, 'b'), ""},
      {std::string(251, 'c') + ".txt", ""},
      {std::string(120, 'd') + "\\" + std::string(120, 'e') + "\\EventAudit.txt", nested},
  };
  for (const Case& c : cases) {
    std::string file = path(c.directory.empty() ? c.name : c.directory + "/EventAudit.txt");
    ASSERT_GT(std::string("Z:").size() + directory_.size() + 1 + c.name.size(), 259u) << "a short path";
    // Made under a new name first, then put in the place of the previous file.
    for (bool replacing : {false, true}) {
      if (replacing) writeFile(file, "the previous dump\r\n");
      RunResult result = run({"/dumpaudit", c.name});
      EXPECT_EQ(result.status, 0) << c.name.size() << (replacing ? " replacing" : " new");
      EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n") << c.name.size();
      EXPECT_EQ(readFile(file), kDump) << c.name.size() << (replacing ? " replacing" : " new");
    }
    EXPECT_EQ(temporaries(c.directory.empty() ? directory_ : path(c.directory)), 0) << c.name.size();
  }

  // One name holds at most 255 characters: a longer one is refused before the query.
  RunResult result = run({"/dumpaudit", std::string(256, 'f')},
                         {.environment = {{"KESTRUNE_TRACE_SQL", path("trace.sql")}}});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, kBanner + "Error: I/O error 206\n");
  EXPECT_EQ(readFile(path("trace.sql")).find("EventAudit"), std::string::npos) << "the query ran";
  EXPECT_EQ(temporaries(), 0);
}

// ReplaceFileW keeps the replaced file's attributes on Windows; under Wine
// the tool gives them to the new file itself.
TEST_F(WindowsDumpFile, TheReplacedFileKeepsItsAttributesAndANewOneIsPlain) {
  createAudit();
  writeFile(path("EventAudit.txt"), "the previous dump\r\n");
  // Wine's attrib takes one attribute at a time.
  ASSERT_EQ(runShell("wine attrib +h EventAudit.txt && wine attrib +s EventAudit.txt").status, 0);
  const std::string before = attributes("EventAudit.txt");
  ASSERT_NE(before.find('H'), std::string::npos) << before;
  ASSERT_NE(before.find('S'), std::string::npos) << before;
  for (const char* name : {"EventAudit.txt", "New.txt"}) {
    RunResult result = run({"/dumpaudit", name});
    EXPECT_EQ(result.status, 0) << name;
    EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n") << name;
    EXPECT_EQ(readFile(path(name)), kDump) << name;
  }
  EXPECT_EQ(attributes("EventAudit.txt"), before);
  EXPECT_EQ(attributes("New.txt"), "A");  // not hidden, as the temporary file was
}

namespace {

bool isLink(const std::string& file) {
  struct stat status {};
  return ::lstat(file.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

}  // namespace

// A link is followed to the file it names, as on Linux, and stays a link;
// the temporary file is made beside the file the link names. Wine shows the
// links of this machine's file system as the files and folders they name
// (a link to a folder as a reparse point), a dangling one as nothing at all.
TEST_F(WindowsDumpFile, ALinkIsFollowedToTheFileItNamesAndStaysALink) {
  createAudit();
  std::filesystem::create_directories(path("real"));
  struct Case {
    const char* link;     // made in the test's directory
    const char* to;       // what it names
    const char* target;   // the name the dump is given
    const char* written;  // the file the dump goes to
  } cases[] = {
      {"EventAudit.txt", "real/EventAudit.txt", "EventAudit.txt", "real/EventAudit.txt"},
      {"Absolute.txt", "", "Absolute.txt", "real/Absolute.txt"},  // an absolute link to real/Absolute.txt
      {"folder", "real", "folder\\Folder.txt", "real/Folder.txt"},  // a link to a folder, as a junction is
      {"Dangling.txt", "real/Dangling.txt", "Dangling.txt", "real/Dangling.txt"},  // names no file yet
  };
  for (const Case& c : cases) {
    std::string to = *c.to ? std::string(c.to) : path(c.written);
    std::filesystem::create_symlink(to, path(c.link));
    bool dangling = std::string(c.link) == "Dangling.txt";
    if (!dangling && std::string(c.link) != "folder") writeFile(path(c.written), "the previous dump\r\n");
    RunResult result = run({"/dumpaudit", c.target});
    EXPECT_EQ(result.status, 0) << c.target;
    EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n") << c.target;
    EXPECT_EQ(readFile(path(c.written)), kDump) << c.target;
    EXPECT_TRUE(isLink(path(c.link))) << c.link << " is no longer a link";
    EXPECT_EQ(std::filesystem::read_symlink(path(c.link)).string(), to) << c.link;
    EXPECT_EQ(temporaries(), 0) << c.target;
    EXPECT_EQ(temporaries(path("real")), 0) << c.target;
  }
}

// A failure leaves the link and the file it names as they were: a dangling
// link still names nothing, a previous file keeps its content.
TEST_F(WindowsDumpFile, AFailedDumpThroughALinkLeavesBothAsTheyWere) {
  std::filesystem::create_directories(path("real"));
  writeFile(path("real/EventAudit.txt"), "the previous dump\r\n");
  std::filesystem::create_symlink("real/EventAudit.txt", path("EventAudit.txt"));
  std::filesystem::create_symlink("real/Dangling.txt", path("Dangling.txt"));
  for (const char* target : {"EventAudit.txt", "Dangling.txt"}) {
    RunResult result = run({"/dumpaudit", target});  // no audit table: the query fails
    EXPECT_EQ(result.status, 2) << target;
    EXPECT_EQ(result.out, kBanner + "Error: [SQLite]no such table: EventAudit (1)\n") << target;
    EXPECT_TRUE(isLink(path(target))) << target;
  }
  EXPECT_EQ(readFile(path("real/EventAudit.txt")), "the previous dump\r\n");
  EXPECT_FALSE(std::filesystem::exists(path("real/Dangling.txt"))) << "the file made for the link stayed";
  EXPECT_EQ(temporaries(path("real")), 0);
}

// The answers Linux gives: a link to a folder is a folder, a link into a
// missing folder a name whose folder is missing. Neither runs the query.
TEST_F(WindowsDumpFile, ALinkToAFolderOrIntoNoFolderIsRefusedBeforeTheQuery) {
  createAudit();
  std::filesystem::create_directories(path("real"));
  writeFile(path("real/kept.txt"), "kept\r\n");
  std::filesystem::create_symlink("real", path("ToAFolder.txt"));
  std::filesystem::create_symlink("missing/EventAudit.txt", path("IntoNoFolder.txt"));
  struct Case {
    const char* target;
    const char* error;
  } cases[] = {
      {"ToAFolder.txt", "Error: File access denied\n"},
      {"IntoNoFolder.txt", "Error: Invalid filename\n"},
  };
  for (const Case& c : cases) {
    RunResult result = run({"/dumpaudit", c.target}, {.environment = {{"KESTRUNE_TRACE_SQL", path("trace.sql")}}});
    EXPECT_EQ(result.status, 2) << c.target;
    EXPECT_EQ(result.out, kBanner + c.error) << c.target;
    EXPECT_TRUE(isLink(path(c.target))) << c.target;
  }
  EXPECT_EQ(readFile(path("trace.sql")).find("EventAudit"), std::string::npos) << "the query ran";
  EXPECT_EQ(readFile(path("real/kept.txt")), "kept\r\n");
  EXPECT_FALSE(std::filesystem::exists(path("missing")));
}

// A stream of a file ("name:stream") could be written but never renamed
// over: it is refused before the query as a name that cannot be made.
TEST_F(WindowsDumpFile, ANameWithAStreamIsRefusedBeforeTheQuery) {
  createAudit();
  writeFile(path("EventAudit.txt"), "the previous dump\r\n");
  for (const std::string target : {"EventAudit.txt:stream", "EventAudit.txt::$DATA", "sub:dir\\EventAudit.txt"}) {
    RunResult result = run({"/dumpaudit", target}, {.environment = {{"KESTRUNE_TRACE_SQL", path("trace.sql")}}});
    EXPECT_EQ(result.status, 2) << target;
    EXPECT_EQ(result.out, kBanner + "Error: I/O error 123\n") << target;
  }
  EXPECT_EQ(readFile(path("trace.sql")).find("EventAudit"), std::string::npos) << "the query ran";
  EXPECT_EQ(readFile(path("EventAudit.txt")), "the previous dump\r\n");
  EXPECT_EQ(temporaries(), 0);
  // A drive's colon is no stream.
  RunResult result = run({"/dumpaudit", windowsPath(path("Drive.txt"))});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readFile(path("Drive.txt")), kDump);
}
