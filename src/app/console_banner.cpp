/*
 * Prints the start-up banner: each call loads the font from disk, renders the name to rows, and
 * prints them followed by the version between two rules. When the load yields no font, the plain
 * frame replaces the whole banner and the load's error text is dropped. The colour choice is fixed
 * at construction.
 */
#include "app/console_banner.h"

#include "app/figlet_font.h"
#include "core/console.h"
#include "core/version.h"

#include <fmt/color.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <utility>

namespace zorvex {

ConsoleBanner::ConsoleBanner(std::filesystem::path font_path, bool coloured)
    : font_path_(std::move(font_path)), coloured_(coloured) {}

bool ConsoleBanner::stdout_is_terminal() { return isatty(fileno(stdout)) == 1; }

void ConsoleBanner::show_banner() const {
  const FigletFontLoad loaded = FigletFont::load(font_path_);
  if (!loaded.font) {
    show_plain_banner();
    return;
  }
  // Without colour the text passes through unchanged, so no escape sequences reach the output.
  const auto paint = [this](fmt::terminal_color colour, std::string_view text) {
    return coloured_ ? fmt::format(fmt::fg(colour), "{}", text) : std::string(text);
  };
  for (const std::string& row : loaded.font->render(BANNER_TEXT))
    console::line(paint(fmt::terminal_color::cyan, row));
  std::string rule;
  // "═" takes three bytes in UTF-8, so the rule is built by appending strings: 50 characters, 150
  // bytes.
  for (std::size_t i = 0; i < RULE_LENGTH; ++i) rule += "═";
  console::line(paint(fmt::terminal_color::green, rule));
  console::line(paint(fmt::terminal_color::white, fmt::format("Wersja: {}", VERSION)));
  console::line(paint(fmt::terminal_color::green, rule));
}

// Each text is printed as it stands, so the embedded line breaks leave a blank line above and
// below the frame.
void ConsoleBanner::show_plain_banner() const {
  console::line("\n========================================");
  console::line("         ZORVEX LAUNCHER");
  console::print("            v{}", VERSION);
  console::line("========================================\n");
}

}  // namespace zorvex
