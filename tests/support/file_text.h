#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zorvex::testing {

// A file's bytes; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace zorvex::testing
