/*
 * Weighs a file's DACL for the access it grants outside the owner's side, and turns the result
 * into the icacls command that takes that access away; processUserSid gives the user those checks
 * compare against.
 */
#include "sys/windows/FileAccess.h"

#include <sddl.h>

namespace sys {
namespace {

bool isWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) { return IsWellKnownSid(sid, type) != FALSE; }

// The owner's side: the user, the system itself, and its administrators.
bool isOwnersSide(PSID sid, PSID user) {
  return (user != nullptr && EqualSid(sid, user)) || isWellKnown(sid, WinLocalSystemSid) ||
         isWellKnown(sid, WinBuiltinAdministratorsSid);
}

std::wstring icaclsName(PSID sid) {
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return L"";
  // The "*" makes icacls read the name as a SID string; a SID that cannot be converted gives ""
  // and is left out of the list.
  std::wstring name = L"*" + std::wstring(text);
  LocalFree(text);
  return name;
}

constexpr ACCESS_MASK kRead = FILE_READ_DATA;
constexpr ACCESS_MASK kWrite = FILE_WRITE_DATA | FILE_APPEND_DATA | WRITE_DAC | WRITE_OWNER;

}  // namespace

AccessByOthers accessByOthers(PSID owner, const ACL* dacl, PSID user) {
  AccessByOthers access;
  // The owner may always change the permissions; OWNER RIGHTS entries stand for it.
  access.foreignOwner = owner == nullptr || !isOwnersSide(owner, user);
  if (dacl == nullptr) {
    access.read = access.write = true;
    return access;
  }
  // Turns generic rights in an entry, such as GENERIC_ALL, into the file rights the masks below
  // test.
  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(const_cast<ACL*>(dacl), i, &entry)) continue;
    auto* header = static_cast<ACE_HEADER*>(entry);
    // Only allowing entries that apply to this file itself are weighed.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    PSID sid = &allowed->SidStart;
    if (isOwnersSide(sid, user)) continue;
    // OWNER RIGHTS is on the owner's side only while the owner is; under a foreign owner its grant
    // counts.
    if (isWellKnown(sid, WinCreatorOwnerRightsSid) && !access.foreignOwner) continue;
    ACCESS_MASK mask = allowed->Mask;
    MapGenericMask(&mask, &mapping);
    bool reads = (mask & kRead) != 0, writes = (mask & kWrite) != 0;
    if (!reads && !writes) continue;
    access.read = access.read || reads;
    access.write = access.write || writes;
    // Inherited entries are not listed, as /inheritance:r in makePrivateCommand drops them.
    if ((header->AceFlags & INHERITED_ACE) == 0) {
      std::wstring name = icaclsName(sid);
      if (!name.empty()) access.explicitlyGranted.push_back(name);
    }
  }
  return access;
}

std::string makePrivateCommand(const std::string& path, const AccessByOthers& access) {
  std::string command = "icacls \"" + path + "\" /inheritance:r /grant:r \"%USERNAME%\":F";
  for (const std::wstring& granted : access.explicitlyGranted) {
    command += " /remove:g " + std::string(granted.begin(), granted.end());  // "*S-1-...": ASCII
  }
  // Ownership is taken first, as icacls can change the entries only for the owner or an
  // administrator.
  if (access.foreignOwner) return "takeown /f \"" + path + "\" as an administrator, then " + command;
  return command;
}

std::vector<unsigned char> processUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  // This first call only learns the buffer size; a size of 0 is caught below.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  std::vector<unsigned char> sid;
  if (size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    auto bytes = static_cast<const unsigned char*>(user);
    sid.assign(bytes, bytes + GetLengthSid(user));
  }
  CloseHandle(token);
  return sid;
}

}  // namespace sys
