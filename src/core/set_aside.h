#pragma once

#include "core/time_text.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zorvex {

struct SetAside {
  bool ok = false;
  std::filesystem::path moved_to;  // where the file now is
  std::string error;               // the user's words when it could not be moved
};

// Moves a file that the launcher cannot use out of the way, beside itself under a dated name
// ("SYS-BIC.json" becomes "SYS-BIC.damaged-20250301-140509.json"), so a fresh file can take its
// place while the old one stays for whoever wants to recover it. Each of `companions` is a
// suffix of a file that belongs with it ("-wal" for "launcher.db-wal") and moves along under the
// new name with the same suffix; a missing companion is skipped.
SetAside set_aside_damaged(const std::filesystem::path& file, SystemTime now,
                           std::initializer_list<std::string_view> companions = {});

}  // namespace zorvex
