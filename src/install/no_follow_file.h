#pragma once

#include <string>

namespace zorvex {

// A file inside the folder `dir`, opened for writing and emptied; a symbolic link in its place is
// replaced, never written through. -1 with errno set when it cannot be opened.
int open_file_replacing_link(int dir, const std::string& name);

}  // namespace zorvex
