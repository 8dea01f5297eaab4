#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace zorvex {

// The launcher's name as a large slanted banner with its version, printed once at start-up.
class ConsoleBanner {
 public:
  static constexpr std::string_view FONT_PATH = "/usr/share/figlet/slant.flf";
  static constexpr std::string_view BANNER_TEXT = "ZORVEX";
  static constexpr std::size_t RULE_LENGTH = 50;

  // Colour goes only to a terminal, so that redirected output and logs read as plain text.
  explicit ConsoleBanner(std::filesystem::path font_path = FONT_PATH,
                         bool coloured = stdout_is_terminal());

  // Without a readable font, prints a plain framed name instead.
  void show_banner() const;

  static bool stdout_is_terminal();

 private:
  void show_plain_banner() const;

  std::filesystem::path font_path_;
  bool coloured_;
};

}  // namespace zorvex
