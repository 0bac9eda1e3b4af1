/*
 * Drives the data module directly, without a command. It fixes what a System row left in edit or
 * insert state becomes when the table closes or the module is destroyed, and which calls fail
 * outside editing. Three tests make the module in an inner scope and read System once it is gone.
 */
#include "base/Failure.h"
#include "data/DataMod.h"
#include "support/KestruneFixture.h"

#include <cstdlib>

namespace {

// Any exception other than base::Failure passes through.
template <class Operation>
std::string failureOf(Operation operation) {
  try {
    operation();
  } catch (const base::Failure& failure) {
    return failure.message();
  }
  return "no failure";
}

// The module's own behaviour where no command shows it: what happens to a
// row still being edited when the table closes or the module goes.
class DataModule : public KestruneTest {
 protected:
  // ODBC configuration and HOME point at the test directory and the password is supplied. The
  // settings and trace variables are removed so outer values cannot reach the module.
  void SetUp() override {
    KestruneTest::SetUp();
    ::setenv("ODBCINI", path("odbc.ini").c_str(), 1);
    ::setenv("ODBCSYSINI", directory_.c_str(), 1);
    ::setenv("HOME", directory_.c_str(), 1);
    ::setenv("KESTRUNE_DATABASE_PASSWORD", "test-secret", 1);
    ::unsetenv("KESTRUNE_SETTINGS");
    ::unsetenv("KESTRUNE_TRACE_SQL");
  }
};

}  // namespace

TEST_F(DataModule, ClosingTheTablePostsARowStillBeingEdited) {
  {
    TfrmDataMod module("test");
    module.tblSystem.edit();
    module.tblSystemRev.setValue(3);
    module.tblSystem.close();
    EXPECT_EQ(module.tblSystem.state(), odbc::Table::State::Closed);
  }
  EXPECT_EQ(query("SELECT Rev FROM System ORDER BY ID"), "3\n7\n");
}

// Destroying the module with the edit still open leaves the first row's Rev NULL.
TEST_F(DataModule, FreeingTheModuleDiscardsARowStillBeingEdited) {
  {
    TfrmDataMod module("test");
    module.tblSystem.edit();
    module.tblSystemRev.setValue(3);
  }
  EXPECT_EQ(query("SELECT Rev FROM System ORDER BY ID"), "NULL\n7\n");
}

// With System empty, edit() enters Insert state, and close() then drops the new row instead of
// posting it.
TEST_F(DataModule, ClosingDoesNotPostANewRow) {
  dbo("DELETE FROM System");
  {
    TfrmDataMod module("test");
    module.tblSystem.edit();
    EXPECT_EQ(module.tblSystem.state(), odbc::Table::State::Insert);
    module.tblSystemRev.setValue(1);
    module.tblSystem.close();
  }
  EXPECT_EQ(query("SELECT count(*) FROM System"), "0\n");
}

// Each message is prefixed with the table's name: not-in-edit while browsing, closed-dataset once
// the table is closed.
TEST_F(DataModule, FieldsAreSetOnlyWhileEditing) {
  TfrmDataMod module("test");
  EXPECT_EQ(failureOf([&] { module.tblSystemRev.setValue(1); }),
            "tblSystem: Dataset not in edit or insert mode");
  module.tblSystem.close();
  EXPECT_EQ(failureOf([&] { module.tblSystemRev.setNull(); }),
            "tblSystem: Cannot perform this operation on a closed dataset");
  EXPECT_EQ(failureOf([&] { module.tblSystem.post(); }),
            "tblSystem: Cannot perform this operation on a closed dataset");
}
