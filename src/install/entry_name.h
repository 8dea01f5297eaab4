#pragma once

#include <string>
#include <string_view>

namespace zorvex {

// An archive entry's name as a relative path that stays inside the install folder: "\" read as
// a separator, a drive letter and leading slashes dropped, "", "." and ".." parts removed.
// "../../evil.dll" becomes "evil.dll"; a name with nothing left becomes "".
std::string sanitized_entry_name(std::string_view name);

}  // namespace zorvex
