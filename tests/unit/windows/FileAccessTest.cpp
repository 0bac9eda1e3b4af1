#include "sys/windows/FileAccess.h"

#include <gtest/gtest.h>

#include <sddl.h>

#include <string>
#include <vector>

namespace {

const std::wstring kUser = L"S-1-5-21-1-2-3-1001";
const std::wstring kOwnersSide = L"(A;;FA;;;" + kUser + L")(A;;FA;;;SY)(A;;FA;;;BA)";

struct Expected {
  bool read, write, foreignOwner;
  std::vector<std::wstring> explicitlyGranted;
};

sys::AccessByOthers accessOf(const std::wstring& sddl, bool withoutDacl = false) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                                   nullptr))
      << GetLastError();
  PSID owner = nullptr, user = nullptr;
  BOOL defaulted = FALSE, present = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
  GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
  ConvertStringSidToSidW(kUser.c_str(), &user);
  sys::AccessByOthers access = sys::accessByOthers(owner, present && !withoutDacl ? dacl : nullptr, user);
  LocalFree(user);
  LocalFree(descriptor);
  return access;
}

}  // namespace

// The file's owner, SYSTEM and Administrators are the owner's side; what
// anyone else is granted, by an entry of the file's own or one it inherits,
// makes the file readable or writable by others.
TEST(SettingsFileAccess, WhatOthersAreGrantedByTheAcl) {
  const std::wstring mine = L"O:" + kUser + L"D:";
  struct Case {
    std::wstring sddl;
    Expected expected;
  } cases[] = {
      {mine + kOwnersSide, {false, false, false, {}}},
      {mine + L"(A;;FA;;;" + kUser + L")", {false, false, false, {}}},
      // %ProgramData%'s default: Users may read what is inherited.
      {mine + kOwnersSide + L"(A;ID;0x1200a9;;;BU)", {true, false, false, {}}},
      {mine + kOwnersSide + L"(A;;FR;;;WD)", {true, false, false, {L"*S-1-1-0"}}},
      {mine + kOwnersSide + L"(A;;FW;;;AU)", {false, true, false, {L"*S-1-5-11"}}},
      {mine + kOwnersSide + L"(A;;GA;;;BU)", {true, true, false, {L"*S-1-5-32-545"}}},
      {mine + kOwnersSide + L"(A;;GR;;;S-1-5-21-1-2-3-1002)", {true, false, false, {L"*S-1-5-21-1-2-3-1002"}}},
      // Changing the permissions or the owner is as good as writing.
      {mine + kOwnersSide + L"(A;;WD;;;S-1-5-21-1-2-3-1002)", {false, true, false, {L"*S-1-5-21-1-2-3-1002"}}},
      {mine + kOwnersSide + L"(A;ID;WO;;;BU)", {false, true, false, {}}},
      // Attributes and the security descriptor alone are no data.
      {mine + kOwnersSide + L"(A;;0x120080;;;WD)", {false, false, false, {}}},
      // Only for what a folder's files inherit; a denial grants nothing.
      {mine + kOwnersSide + L"(A;OICIIO;FA;;;CO)(A;OICIIO;FA;;;BU)", {false, false, false, {}}},
      {mine + kOwnersSide + L"(D;;FA;;;BU)", {false, false, false, {}}},
      // An empty DACL lets no one in.
      {mine, {false, false, false, {}}},
      // Owners.
      {L"O:SYD:" + kOwnersSide, {false, false, false, {}}},
      {L"O:BAD:" + kOwnersSide, {false, false, false, {}}},
      {L"O:S-1-5-21-1-2-3-1002D:" + kOwnersSide, {false, false, true, {}}},
      {L"O:BUD:" + kOwnersSide, {false, false, true, {}}},
      // OWNER RIGHTS stands for the owner: the owner's side only when the owner is.
      {L"O:" + kUser + L"D:" + kOwnersSide + L"(A;;FA;;;OW)", {false, false, false, {}}},
      {L"O:BUD:" + kOwnersSide + L"(A;;FA;;;OW)", {true, true, true, {L"*S-1-3-4"}}},
  };
  for (const Case& c : cases) {
    std::string sddl(c.sddl.begin(), c.sddl.end());
    sys::AccessByOthers access = accessOf(c.sddl);
    EXPECT_EQ(access.read, c.expected.read) << sddl;
    EXPECT_EQ(access.write, c.expected.write) << sddl;
    EXPECT_EQ(access.foreignOwner, c.expected.foreignOwner) << sddl;
    EXPECT_EQ(access.explicitlyGranted, c.expected.explicitlyGranted) << sddl;
  }
}

// A file without a DACL (as a file system without permissions has) lets
// everyone do everything.
TEST(SettingsFileAccess, NoAclGrantsEverything) {
  sys::AccessByOthers access = accessOf(L"O:" + kUser + L"D:", true);
  EXPECT_TRUE(access.read);
  EXPECT_TRUE(access.write);
  EXPECT_FALSE(access.foreignOwner);
}

TEST(SettingsFileAccess, TheCommandThatMakesTheFilePrivate) {
  const std::string path = "C:\\ProgramData\\Kestrune\\kestrune.conf";
  const std::string icacls = "icacls \"" + path + "\" /inheritance:r /grant:r \"%USERNAME%\":F";
  struct Case {
    sys::AccessByOthers access;
    std::string command;
  } cases[] = {
      {{true, false, false, {}}, icacls},
      {{true, true, false, {L"*S-1-1-0", L"*S-1-5-32-545"}}, icacls + " /remove:g *S-1-1-0 /remove:g *S-1-5-32-545"},
      {{false, false, true, {}}, "takeown /f \"" + path + "\" as an administrator, then " + icacls},
  };
  for (const Case& c : cases) EXPECT_EQ(sys::makePrivateCommand(path, c.access), c.command);
}
