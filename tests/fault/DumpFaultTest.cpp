// Each system call the dump makes on its files fails in turn, at its first,
// second and last call: every time the previous file is left byte for byte
// or the new one is complete, nothing else is left, and the run says so.

#include "support/DumpActors.h"
#include "support/Expected.h"
#include "support/KestruneFixture.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

const std::string kPrevious = "the previous dump\r\n";
// A few of the writer's buffers' worth, so that writes come more than once,
// in few rows, which a sanitized build also fetches fast.
constexpr int kRows = 300, kWidth = 10000;

struct DumpPath {
  const char* name;
  bool exists;          // a file to replace or write over
  bool withAttributes;  // which has an access ACL and a user attribute
  bool inPlace;         // as user nobody, in a directory nobody may add no name to
  bool withoutUnnamedFiles;
};

// For the names of failing cases.
void PrintTo(const DumpPath& path, std::ostream* out) { *out << path.name; }

const DumpPath kPaths[] = {
    {"Replace", true, false, false, false},
    {"ReplaceWithAclAndAttribute", true, true, false, false},
    {"Create", false, false, false, false},
    {"InPlace", true, false, true, false},
    {"NamedTemporary", true, false, false, true},
};

const std::string kCalls[] = {"openat", "write",  "pwrite", "fsync",     "fallocate",
                               "linkat", "renameat", "fchmod", "fsetxattr", "close"};

class DumpFault : public KestruneTest, public ::testing::WithParamInterface<std::tuple<DumpPath, std::string>> {
 protected:
  void SetUp() override {
    KestruneTest::SetUp();
    if (IsSkipped()) return;
    dbo(kWideEventAudit);
    dbo(auditRowsStatement(kRows, kWidth));
    ::chmod(directory_.c_str(), 0777);
    for (const char* file : {"orvane.db", "orvane.db.dbo"}) ::chmod(path(file).c_str(), 0666);
    ::mkdir(path("out").c_str(), 0755);
    ::mkdir(path("tmp").c_str(), 0777);
    ::chmod(path("tmp").c_str(), 0777);
  }

  const DumpPath& dumpPath() const { return std::get<0>(GetParam()); }
  std::string file() { return path("out/EventAudit.txt"); }

  // The previous state: the old file, or none.
  void restore() {
    for (const std::string& directory : {path("out"), path("tmp")}) {
      for (const std::string& name : namesIn(directory)) ::unlink((directory + "/" + name).c_str());
    }
    if (!dumpPath().exists) return;
    writeFile(file(), kPrevious);
    if (dumpPath().inPlace) {
      ASSERT_EQ(::chown(file().c_str(), kNobodyId, kNobodyId), 0);
    }
    if (dumpPath().withAttributes) {
      runOrFail({"setfacl", "-m", "u:nobody:rw", file()});
      runOrFail({"setfattr", "-n", "user.note", "-v", "kept", file()});
    }
  }

  RunResult dump(const std::string& log, const Fault& fault) {
    std::map<std::string, std::string> environment =
        shimEnvironment({path("out"), path("tmp")}, log, fault);
    environment["TMPDIR"] = path("tmp");
    std::string program = dumpPath().withoutUnnamedFiles ? "exec '" WITHOUT_UNNAMED_FILES "' \"$0\"" : "exec \"$0\"";
    return runShell(program + " /dumpaudit '" + file() + "'",
                    {.unprivileged = dumpPath().inPlace, .environment = environment});
  }
};

std::string caseName(const ::testing::TestParamInfo<std::tuple<DumpPath, std::string>>& info) {
  return std::get<0>(info.param).name + ("_" + std::get<1>(info.param));
}

}  // namespace

TEST_P(DumpFault, EachFailureLeavesTheOldFileOrTheNewOneAndNothingElse) {
  if (std::string why = whyNoShim(); !why.empty()) GTEST_SKIP() << why;
  if (dumpPath().inPlace && ::geteuid() != 0) GTEST_SKIP() << "needs root, to give files to user nobody";
  const std::string call = std::get<1>(GetParam());

  restore();
  std::string log = path("calls.log");
  RunResult counted = dump(log, {});
  ASSERT_EQ(counted.out, kBanner + "Audit file dumped.\n") << counted.err;
  const std::string complete = dumpOfRows(kRows, kWidth);
  ASSERT_EQ(readFile(file()), complete);
  int calls = loggedCalls(log)[call];
  RecordProperty("calls", calls);
  if (calls == 0) GTEST_SKIP() << call << " is not called on the " << dumpPath().name << " path";

  std::set<int> positions = {1, std::min(2, calls), calls};
  RecordProperty("failures_injected", static_cast<int>(positions.size()));
  for (int at : positions) {
    SCOPED_TRACE(call + " failing at call " + std::to_string(at) + " of " + std::to_string(calls));
    restore();
    RunResult failed = dump("", {call, at, EIO});
    EXPECT_EQ(failed.status, 2) << failed.err;
    EXPECT_EQ(failed.out.rfind(kBanner + "Error: ", 0), 0u) << failed.out;
    bool there = ::access(file().c_str(), F_OK) == 0;
    std::string now = readFile(file());
    if (dumpPath().exists) {
      EXPECT_TRUE(now == kPrevious || now == complete) << "the file holds " << now.size() << " bytes";
    } else {
      EXPECT_TRUE(!there || now == complete) << "the file holds " << now.size() << " bytes";
    }
    std::vector<std::string> expected;
    if (there) expected.push_back("EventAudit.txt");
    EXPECT_EQ(namesIn(path("out")), expected);
    EXPECT_EQ(namesIn(path("tmp")), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, DumpFault, ::testing::Combine(::testing::ValuesIn(kPaths), ::testing::ValuesIn(kCalls)),
                         caseName);
