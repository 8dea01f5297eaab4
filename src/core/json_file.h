#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>

// Files are replaced whole: the new text goes to a temporary file beside the target, which then
// takes the target's place in one rename, so a reader never sees half a file. Each write has a
// temporary of its own ("SYS-BIC.3f9a0c12.tmp"), so two writers never write into one file.
namespace zorvex {

struct FileResult {
  bool ok = false;
  std::string error;  // the system's description of what failed, empty on success
};

FileResult write_text_atomic(const std::filesystem::path& target, std::string_view text);

// Indented by 2 spaces, non-ASCII characters written as they are.
FileResult write_json_atomic(const std::filesystem::path& target, const nlohmann::ordered_json& value);

struct JsonRead {
  nlohmann::ordered_json value;  // discarded when ok is false
  bool ok = false;
  bool missing = false;  // the file does not exist
  std::string error;
};
// Parsed as every JSON text the launcher reads (core/json_text.h).
JsonRead read_json_file(const std::filesystem::path& path);

}  // namespace zorvex
