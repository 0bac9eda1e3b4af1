#pragma once

#include <string>
#include <vector>

namespace sys::posix {

// Gives the file open as `to` what the one open as `from` has: owner and
// group (where the caller may give them), mode, access ACL and extended
// attributes. Returns what could not be given, in words ("owner", "access
// ACL", "attribute security.selinux"); an ACL not given leaves a mode
// no wider than the one the ACL allowed. Raises an IoFailure when the
// filesystem fails otherwise.
std::vector<std::string> copyMetadata(int from, int to);

}  // namespace sys::posix
