// The dump file among the other actors of an administrator's machine: a
// second run, logrotate, ACLs and attributes, links others made, chattr.

#include "support/DumpActors.h"
#include "support/Expected.h"
#include "support/KestruneFixture.h"
#include "support/ProcessRunner.h"

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kHeader = "AuditID\tAuditDate\tEventID\tWinUser\tWinComputer\tLogonUser\r\n";
const std::string kPrevious = "the previous dump\r\n";
// The statement a dump sends after opening System, as it appears in a trace.
const std::string kQuery = "SELECT * FROM EventAudit ORDER BY AuditID\r\n";

// Printed on standard error when another dump holds the lock a run needs; the target appears as
// given.
std::string waitingLine(const std::string& target) {
  return "kestrune: waiting for another dump to finish before writing " + target + "\n";
}

class DumpFileActors : public KestruneTest {
 protected:
  void SetUp() override {
    KestruneTest::SetUp();
    // A base setup that skipped the test returns here, so nothing is made for it.
    if (IsSkipped()) return;
    createEventAudit();
    ::mkdir(path("out").c_str(), 0755);
    ::mkdir(path("tmp").c_str(), 0777);
    ::chmod(path("tmp").c_str(), 0777);
  }

  void TearDown() override {
    // What chattr set would keep the directory from being removed.
    runCommand({"chattr", "-R", "-a", "-i", directory_});
    KestruneTest::TearDown();
  }

  // Inserts count rows and returns the dump they should produce, for comparing with the written
  // file.
  std::string addRows(int count) {
    dbo(auditRowsStatement(count));
    return dumpOfRows(count);
  }

  // For runs as user nobody (the superuser may write any file): the test
  // directory and the databases open to everyone, and a directory nobody
  // may add no name to holding nobody's file, which a dump therefore
  // writes over in place.
  std::string nobodysFileInRootsDirectory() {
    ::chmod(directory_.c_str(), 0777);
    for (const char* file : {"orvane.db", "orvane.db.dbo"}) ::chmod(path(file).c_str(), 0666);
    ::mkdir(path("reports").c_str(), 0755);
    std::string file = path("reports/EventAudit.txt");
    writeFile(file, kPrevious);
    // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_EQ(::chown(file.c_str(), kNobodyId, kNobodyId), 0);
    return file;
  }

  // The first map is taken by value and gets the second's entries; where both hold a key, insert
  // keeps the first map's value.
  std::map<std::string, std::string> with(std::map<std::string, std::string> environment,
                                          const std::map<std::string, std::string>& more) {
    environment.insert(more.begin(), more.end());
    return environment;
  }
};

// The three ways a dump reaches its file; the call a run is held at while
// another starts: during the copy over the file, or just before its own
// file is put in place.
struct Way {
  const char* name;
  // inPlace means nobody's file in root's directory with an unprivileged run, so it can only be
  // written over; exists means a file is at the name beforehand.
  bool inPlace, exists;
  // The call the first run is held at: pwrite while copying over the file, fsync just before a
  // finished file is put at the name.
  const char* heldCall;
};
const Way kWays[] = {
    {"in place", true, true, "pwrite"},
    {"replacing the file", false, true, "fsync"},
    {"making a new file", false, false, "fsync"},
};

}  // namespace

// For each way, the first run is held at its call and the table is cut to two rows. A second run
// then starts and must print the waiting line. Once the first is released, the file holds the
// second run's two rows whole, and the directory and TMPDIR hold nothing else.
TEST_F(DumpFileActors, ASecondDumpWaitsForTheFirstAndWritesItsOwnWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files to user nobody";
  if (std::string why = whyNoShim(); !why.empty()) GTEST_SKIP() << why;
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    dbo("DELETE FROM EventAudit");
    addRows(1000);
    std::string file = path("out/EventAudit.txt");
    ::unlink(file.c_str());
    if (way.inPlace) file = nobodysFileInRootsDirectory();
    // Only replacing needs a previous file in out; making a new file starts from none.
    if (way.exists && !way.inPlace) writeFile(file, kPrevious);
    std::string mark = path("held"), release = path("go on");
    ::unlink(mark.c_str());
    ::unlink(release.c_str());
    std::map<std::string, std::string> environment = {{"TMPDIR", path("tmp")}};

    // The test waits for the mark file as the sign the first run reached the held call, and writes
    // the release file to let it go on.
    StartedRun first = start({"/dumpaudit", file},
                             {.unprivileged = way.inPlace,
                              .environment = with(environment, shimEnvironment({parentOf(file)}, "", {},
                                                                              {way.heldCall, mark, release}))});
    ASSERT_TRUE(waitForFile(mark)) << "the first dump never reached " << way.heldCall;
    // Rows are deleted while the first run is held, so the two runs dump 1000 rows and 2 rows
    // respectively.
    dbo("DELETE FROM EventAudit WHERE AuditID > 2");
    StartedRun second = start({"/dumpaudit", file}, {.unprivileged = way.inPlace, .environment = environment});
    // The error read up to the waiting line, together with what finish collects afterwards, must
    // be exactly one waiting line.
    std::string waited = readErrorUntil(second, waitingLine(file));
    writeFile(release, "");
    RunResult firstResult = finish(first), secondResult = finish(second);
    EXPECT_EQ(firstResult.out, kBanner + "Audit file dumped.\n");
    EXPECT_EQ(firstResult.err, "");
    EXPECT_EQ(secondResult.out, kBanner + "Audit file dumped.\n");
    EXPECT_EQ(waited + secondResult.err, waitingLine(file));
    EXPECT_EQ(readFile(file), dumpOfRows(2));
    EXPECT_EQ(namesIn(parentOf(file)), std::vector<std::string>{"EventAudit.txt"});
    EXPECT_EQ(namesIn(path("tmp")), std::vector<std::string>{});
  }
}

// The test itself holds the lock: an open-file-description write lock on the existing file, or
// flock on the directory when there is no file. SIGINT during the wait ends the run by the signal,
// with only the banner, no query in the trace, and out as before.
TEST_F(DumpFileActors, AnInterruptionWhileWaitingEndsTheRunAndLeavesAllAsItWas) {
  // Another run holds the file's lock, or, for a name without a file, the
  // directory's.
  for (bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "the file's lock" : "the directory's lock");
    std::string file = path("out/EventAudit.txt");
    ::unlink(file.c_str());
    int held;
    if (exists) {
      writeFile(file, kPrevious);
      held = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
      struct flock whole {};
      whole.l_type = F_WRLCK;
      // A zeroed flock with l_start and l_len of 0 covers the whole file.
      ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &whole), 0);
    } else {
      held = ::open(path("out").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_EQ(::flock(held, LOCK_EX), 0);
    }
    std::string trace = path("trace.sql");
    ::unlink(trace.c_str());
    StartedRun run = start({"/dumpaudit", file}, {.environment = {{"KESTRUNE_TRACE_SQL", trace}}});
    std::string waited = readErrorUntil(run, waitingLine(file));
    EXPECT_EQ(waited, waitingLine(file));
    ::kill(run.pid, SIGINT);
    RunResult result = finish(run);
    ::close(held);
    EXPECT_EQ(result.signal, SIGINT);
    EXPECT_EQ(result.out, kBanner);
    EXPECT_EQ(readFile(trace), traced(kOpenSystem)) << "the query ran";
    EXPECT_EQ(namesIn(path("out")), exists ? std::vector<std::string>{"EventAudit.txt"} : std::vector<std::string>{});
    if (exists) {
      EXPECT_EQ(readFile(file), kPrevious);
    }
  }
}

// Each case holds the run at its first data write, renames the target to .1, and for a rotation
// puts a new empty file at the name. Written over in place, the run must fail and write nothing.
// When the run replaces the file, the name gets the dump whether it now means a new file or none.
// The .1 file always keeps the previous text.
TEST_F(DumpFileActors, ATargetRotatedOrRemovedDuringTheDump) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files to user nobody";
  if (std::string why = whyNoShim(); !why.empty()) GTEST_SKIP() << why;
  std::string lines = addRows(3);
  // As logrotate's create: the file moved away and a new empty one made.
  // Written over in place, the file moved away must not take the dump;
  // replaced, the name gets it, whatever file it means by then.
  struct Case {
    bool inPlace, rotate;
    std::string error;  // "" for a dump that succeeds
  } cases[] = {
      {true, true, " was moved or removed during the dump; nothing was written\n"},
      {true, false, " was moved or removed during the dump; nothing was written\n"},
      {false, true, ""},
      {false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.inPlace ? "in place, " : "replacing, ") + (c.rotate ? "rotated" : "removed"));
    std::string file = path("out/EventAudit.txt");
    if (c.inPlace) {
      file = nobodysFileInRootsDirectory();
    } else {
      writeFile(file, kPrevious);
    }
    // Removes names left by earlier cases from the target's directory, keeping the target.
    for (const std::string& name : namesIn(parentOf(file))) {
      if (name != "EventAudit.txt") ::unlink((parentOf(file) + "/" + name).c_str());
    }
    std::string mark = path("held"), release = path("go on");
    ::unlink(mark.c_str());
    ::unlink(release.c_str());
    // Held at the dump's first write of its data, once the file is open.
    std::string dataDirectory = c.inPlace ? path("tmp") : parentOf(file);
    // The shim is pointed at wherever the first data write happens: TMPDIR in place, else the
    // target's own directory.
    StartedRun run = start({"/dumpaudit", file},
                           {.unprivileged = c.inPlace,
                            .environment = with({{"TMPDIR", path("tmp")}},
                                                shimEnvironment({dataDirectory}, "", {}, {"write", mark, release}))});
    ASSERT_TRUE(waitForFile(mark));
    ASSERT_EQ(::rename(file.c_str(), (file + ".1").c_str()), 0);
    if (c.rotate) writeFile(file, "");
    writeFile(release, "");
    RunResult result = finish(run);
    if (c.error.empty()) {
      EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n");
      EXPECT_EQ(readFile(file), lines);
    } else {
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.out, kBanner + "Error: " + file + c.error);
      EXPECT_EQ(readFile(file), "");
      // A file is at the name after a rotation and none after a removal.
      EXPECT_EQ(::access(file.c_str(), F_OK) == 0, c.rotate) << "a removed file came back";
    }
    EXPECT_EQ(readFile(file + ".1"), kPrevious) << "the file moved away was written";
    std::vector<std::string> expected = {"EventAudit.txt", "EventAudit.txt.1"};
    // A failed in-place case with the file removed leaves only the .1 name.
    if (!c.error.empty() && !c.rotate) expected.erase(expected.begin());
    EXPECT_EQ(namesIn(parentOf(file)), expected);
    EXPECT_EQ(namesIn(path("tmp")), std::vector<std::string>{});
    ::unlink((file + ".1").c_str());
  }
}

// chown needs the test to run as root. The dump gets a new inode, yet mode, owner, group, ACL and
// user attributes match the old file as getfacl and getfattr print them.
TEST_F(DumpFileActors, AReplacedFileKeepsItsOwnerModeAclAndAttributes) {
  std::string file = path("out/EventAudit.txt");
  writeFile(file, kPrevious);
  ASSERT_EQ(::chown(file.c_str(), kNobodyId, kNobodyId), 0);
  ::chmod(file.c_str(), 0640);
  runOrFail({"setfacl", "-m", "u:nobody:rw,g::r", file});
  runOrFail({"setfattr", "-n", "user.note", "-v", "last week's", file});
  std::string acl = runOrFail({"getfacl", "-cp", file});
  std::string attributes = runOrFail({"getfattr", "-d", "-m", "-", "-e", "hex", "--absolute-names", file});
  ASSERT_NE(acl.find("user:nobody:rw-"), std::string::npos) << acl;
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);

  RunResult result = run({"/dumpaudit", file});
  EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readFile(file), kHeader);
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "written over, not replaced";
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(runOrFail({"getfacl", "-cp", file}), acl);
  EXPECT_EQ(runOrFail({"getfattr", "-d", "-m", "-", "-e", "hex", "--absolute-names", file}), attributes);
}

// In each case the replacement cannot carry something over, yet the dump still succeeds and names
// the loss in one warning line. As nobody, root's file is replaced by one nobody owns; with
// fsetxattr failing, the ACL or the attribute is lost. The group bits are rw from the mask while
// the ACL holds (0664) and r from the group entry once it is gone (0644).
TEST_F(DumpFileActors, WhatAReplacedFileCannotKeepIsNamedAndTheAclNeverWidensTheMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files to user nobody";
  if (std::string why = whyNoShim(); !why.empty()) GTEST_SKIP() << why;
  ::chmod(directory_.c_str(), 0777);
  for (const char* file : {"orvane.db", "orvane.db.dbo"}) ::chmod(path(file).c_str(), 0666);
  ::chmod(path("out").c_str(), 0777);
  std::string file = path("out/EventAudit.txt");
  const std::string warning = "kestrune: warning: " + file + " was replaced without the old file's ";
  struct Case {
    const char* name;
    bool unprivileged;
    Fault fault;
    std::string warning, acl;
    mode_t mode;
  } cases[] = {
      // The user's dump of root's file, in a directory anyone may write.
      {"another user's file", true, {}, warning + "owner and group\n",
       "user::rw-\nuser:nobody:rw-\ngroup::r--\nmask::rw-\nother::r--\n", 0664},
      // The mask is the group's bits of the mode: without the ACL, the
      // group gets what its own entry allowed.
      {"an ACL the filesystem refuses", false, {"fsetxattr", 1, EPERM}, warning + "access ACL\n",
       "user::rw-\ngroup::r--\nother::r--\n", 0644},
      {"an attribute the filesystem refuses", false, {"fsetxattr", 2, EOPNOTSUPP},
       warning + "attribute user.note\n", "user::rw-\nuser:nobody:rw-\ngroup::r--\nmask::rw-\nother::r--\n", 0664},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(file, kPrevious);
    ::chmod(file.c_str(), 0644);
    runOrFail({"setfacl", "-b", "-m", "u:nobody:rw,g::r", file});
    runOrFail({"setfattr", "-n", "user.note", "-v", "kept", file});
    RunResult result = run({"/dumpaudit", file},
                           {.unprivileged = c.unprivileged, .environment = shimEnvironment({path("out")}, "", c.fault)});
    EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n");
    EXPECT_EQ(result.err, c.warning);
    EXPECT_EQ(readFile(file), kHeader);
    EXPECT_EQ(runOrFail({"getfacl", "-cpE", file}), c.acl + "\n");
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(namesIn(path("out")), std::vector<std::string>{"EventAudit.txt"});
  }
}

TEST_F(DumpFileActors, ANewFileGetsWhatARedirectionWouldGive) {
  // The directory's default ACL where it has one, else the umask.
  struct Case {
    const char* defaultAcl;
    const char* umask;
  } cases[] = {{"u:nobody:rw,g::rw,o::-", "022"}, {"", "027"}, {"", "000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.defaultAcl) + " umask " + c.umask);
    std::string out = path("out");
    // -b and -k remove the access and default ACLs left by the previous case.
    runCommand({"setfacl", "-b", "-k", out});
    for (const std::string& name : namesIn(out)) ::unlink((out + "/" + name).c_str());
    if (*c.defaultAcl != '\0') runOrFail({"setfacl", "-d", "-m", c.defaultAcl, out});
    RunResult result = runShell(std::string("umask ") + c.umask + " && : > '" + out + "/shell.txt' && exec \"$0\" "
                                "/dumpaudit '" + out + "/dump.txt'");
    EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n") << result.err;
    struct stat shell {}, dump {};
    ASSERT_EQ(::stat((out + "/shell.txt").c_str(), &shell), 0);
    ASSERT_EQ(::stat((out + "/dump.txt").c_str(), &dump), 0);
    EXPECT_EQ(dump.st_mode, shell.st_mode);
    EXPECT_EQ(runOrFail({"getfacl", "-c", out + "/dump.txt"}), runOrFail({"getfacl", "-c", out + "/shell.txt"}));
  }
}

// The trace names a link nobody owns in a sticky directory. The run must refuse it with status 2,
// make no dump and leave root's file as it was. Root's own link there, naming a file not yet made,
// is followed, and the new trace holds the open and the query.
TEST_F(DumpFileActors, TheTraceFileFollowsNoLinkAnotherUserPutInAStickyDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a link to user nobody";
  ::mkdir(path("sticky").c_str(), 0700);
  ::chmod(path("sticky").c_str(), 01777);
  writeFile(path("root's file"), "kept\n");
  ASSERT_EQ(::symlink(path("root's file").c_str(), path("sticky/planted").c_str()), 0);
  ASSERT_EQ(::lchown(path("sticky/planted").c_str(), kNobodyId, kNobodyId), 0);
  // The same link made by root is followed.
  ASSERT_EQ(::symlink(path("root's trace").c_str(), path("sticky/own").c_str()), 0);
  RunResult refused = run({"/dumpaudit", path("out/EventAudit.txt")},
                          {.environment = {{"KESTRUNE_TRACE_SQL", path("sticky/planted")}}});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.out.find("Cannot write the SQL trace file " + path("sticky/planted") + ": File access denied"),
            std::string::npos)
      << refused.out;
  EXPECT_EQ(readFile(path("root's file")), "kept\n");
  // No dump file shows the run stopped at the trace failure instead of dumping untraced.
  EXPECT_NE(::access(path("out/EventAudit.txt").c_str(), F_OK), 0) << "the dump ran untraced";

  RunResult followed = run({"/dumpaudit", path("out/EventAudit.txt")},
                           {.environment = {{"KESTRUNE_TRACE_SQL", path("sticky/own")}}});
  EXPECT_EQ(followed.out, kBanner + "Audit file dumped.\n");
  EXPECT_EQ(readFile(path("root's trace")), traced(kOpenSystem) + traced(kQuery));
}

// Each case resets out, sets up the target and chattr flags, then runs the dump through a shell
// with a trace and TMPDIR. Success needs the right contents; failure needs status 2, the error,
// and the old text or none. A refusal for access must precede the query. Out ends up holding just
// the target or nothing, and TMPDIR ends up empty.
TEST_F(DumpFileActors, AppendOnlyAndImmutableDirectoriesAndFiles) {
  if (std::string why = whyNoAppendOnly(path("out")); !why.empty()) GTEST_SKIP() << why;
  std::string out = path("out"), file = path("out/EventAudit.txt"), trace = path("trace.sql");
  std::string lines = addRows(3);
  struct Case {
    const char* name;
    bool exists;
    const char* directoryFlag;  // chattr's flag for the directory, "" for none
    const char* fileFlag;
    // queryFails renames the table away for the run; withoutUnnamedFiles runs the program through
    // the WITHOUT_UNNAMED_FILES program.
    bool queryFails, withoutUnnamedFiles;
    std::string error;  // "" for a dump that succeeds
  } cases[] = {
      // Written over in place: no name to take away afterwards.
      {"append-only directory", true, "+a", "", false, false, ""},
      {"append-only directory, the query failing", true, "+a", "", true, false,
       "[SQLite]no such table: EventAudit (1)"},
      // Made unnamed and linked in once complete.
      {"append-only directory, a new file", false, "+a", "", false, false, ""},
      {"append-only directory, a new file, the query failing", false, "+a", "", true, false,
       "[SQLite]no such table: EventAudit (1)"},
      // A hidden name there could never be removed again.
      {"append-only directory without unnamed files", false, "+a", "", false, true, "File access denied"},
      {"immutable directory", true, "+i", "", false, false, ""},
      {"immutable directory, a new file", false, "+i", "", false, false, "File access denied"},
      {"append-only file", true, "", "+a", false, false, "File access denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Flags from the previous case must go first, or the unlink and writes below would be refused.
    runCommand({"chattr", "-R", "-a", "-i", out});
    for (const std::string& name : namesIn(out)) ::unlink((out + "/" + name).c_str());
    if (c.exists) writeFile(file, kPrevious);
    if (*c.fileFlag != '\0') runOrFail({"chattr", c.fileFlag, file});
    // The directory flag comes last, since an immutable directory takes no new name and an
    // append-only one allows no removal.
    if (*c.directoryFlag != '\0') runOrFail({"chattr", c.directoryFlag, out});
    if (c.queryFails) dbo("ALTER TABLE EventAudit RENAME TO Elsewhere");
    ::unlink(trace.c_str());
    std::string program = c.withoutUnnamedFiles ? "exec '" WITHOUT_UNNAMED_FILES "' \"$0\"" : "exec \"$0\"";
    RunResult result = runShell(program + " /dumpaudit '" + file + "'",
                                {.environment = {{"KESTRUNE_TRACE_SQL", trace}, {"TMPDIR", path("tmp")}}});
    // The table is renamed back right after the run so later cases query it as usual.
    if (c.queryFails) dbo("ALTER TABLE Elsewhere RENAME TO EventAudit");
    // Only the access refusals must stop before the query; the other failures are the query's own.
    bool refusedBeforeTheQuery = c.error.find("File access denied") != std::string::npos;
    if (c.error.empty()) {
      EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n") << result.err;
      EXPECT_EQ(readFile(file), lines);
    } else {
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.out, kBanner + "Error: " + c.error + "\n");
      EXPECT_EQ(readFile(file), c.exists ? kPrevious : "");
      if (refusedBeforeTheQuery) {
        EXPECT_EQ(readFile(trace), traced(kOpenSystem)) << "the query ran";
      }
    }
    // The target is present if it existed before or the dump succeeded.
    bool fileThere = c.exists || c.error.empty();
    EXPECT_EQ(namesIn(out), fileThere ? std::vector<std::string>{"EventAudit.txt"} : std::vector<std::string>{});
    EXPECT_EQ(namesIn(path("tmp")), std::vector<std::string>{});
  }
}
