#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace sys {

// What a file's security descriptor grants to anyone but its owner: the
// user running the tool, SYSTEM and the Administrators group are the
// owner's side; Everyone, Users, Authenticated Users and every other
// account or group are others.
struct AccessByOthers {
  bool read = false;   // may read the data
  bool write = false;  // may change the data, or its permissions or owner
  bool foreignOwner = false;  // owned by neither the user, SYSTEM nor Administrators
  // The accounts and groups ("*S-1-5-32-545") whose own entries grant it,
  // as icacls takes them: inherited entries go with the inheritance.
  std::vector<std::wstring> explicitlyGranted;
};

// A DACL of nullptr grants everything to everyone. Entries that only pass
// on to the files of a folder count for nothing; an entry that denies is
// not weighed against one that grants (which may refuse a file that a
// denying entry keeps private, never the other way round).
AccessByOthers accessByOthers(PSID owner, const ACL* dacl, PSID user);

// The command that makes the file private to the user who runs it, at a
// cmd prompt: icacls drops the inherited entries (Users may read everything
// under %ProgramData%) and the user's own for full control for the user
// alone, and takes away the file's own entries for others. Only the owner,
// or an administrator, may change them: a file of another account's is
// taken over first.
std::string makePrivateCommand(const std::string& path, const AccessByOthers& access);

// The user the process runs as; empty when it cannot be told.
std::vector<unsigned char> processUserSid();

}  // namespace sys
