#include "core/json_file.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include <unistd.h>

namespace zorvex {

std::filesystem::path temporary_twin(const std::filesystem::path& target) {
  std::filesystem::path twin = target;
  twin.replace_extension(".tmp");
  return twin;
}

FileResult write_text_atomic(const std::filesystem::path& target, std::string_view text) {
  return write_text_atomic(target, text, temporary_twin(target));
}

FileResult write_text_atomic(const std::filesystem::path& target, std::string_view text,
                             const std::filesystem::path& temporary) {
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return {false, fmt::format("{}: {}", temporary.string(), std::strerror(errno))};
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() &&
                       std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
  const int write_errno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return {false, fmt::format("{}: {}", temporary.string(), std::strerror(write_errno))};
  }
  std::error_code ec;
  std::filesystem::rename(temporary, target, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return {false, fmt::format("{}: {}", target.string(), ec.message())};
  }
  return {true, {}};
}

FileResult write_json_atomic(const std::filesystem::path& target,
                             const nlohmann::ordered_json& value) {
  return write_text_atomic(target, value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}

JsonRead read_json_file(const std::filesystem::path& path) {
  JsonRead result;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::error_code ec;
    result.missing = !std::filesystem::exists(path, ec);
    result.error = result.missing ? fmt::format("{}: brak pliku", path.string())
                                  : fmt::format("{}: {}", path.string(), std::strerror(errno));
    return result;
  }
  std::ostringstream text;
  text << in.rdbuf();
  try {
    result.value = nlohmann::ordered_json::parse(text.str());
    result.ok = true;
  } catch (const nlohmann::json::exception& e) {
    result.error = e.what();
  }
  return result;
}

}  // namespace zorvex
