#include "app/figlet_font.h"

#include "app/figlet_program.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace zorvex {
namespace {

using testing::FIGLET_FONTS;
using testing::figlet_rows;

std::string font_path(std::string_view name) { return fmt::format("{}/{}.flf", FIGLET_FONTS, name); }

std::string read_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(FigletFont, RendersZorvexInSlantAsFigletDoes) {
  const FigletFontLoad loaded = FigletFont::load(font_path("slant"));
  ASSERT_TRUE(loaded.font) << loaded.error;
  const auto rows = loaded.font->render("ZORVEX");
  EXPECT_EQ(rows, testing::SLANT_ZORVEX_ROWS);
  const auto figlet = figlet_rows({"-f", "slant", "ZORVEX"});
  ASSERT_TRUE(figlet) << "figlet is missing: " << testing::FIGLET_PROGRAM;
  EXPECT_EQ(rows, *figlet);
}

// Fonts of the figlet package, some with their header rewritten to reach the other layouts; the
// program reads the same file.
TEST(FigletFont, RendersLikeTheFigletProgram) {
  struct Case {
    const char* font;
    std::string text;
    const char* header = nullptr;  // replaces the font's first line
    bool utf8 = false;
  };
  const Case cases[] = {
      {"standard", "Hello, World! 0123456789 (x)[y]{z}<w> _|_ /\\ ~$@#%&*"},
      {"banner", ">"},  // the first glyph loses its blank leading column
      {"big", "Zorvex 2.0.1"},
      {"small", "Gra: 42% ;-)"},
      {"standard", "X/ [ Launcher", "flf2a$ 6 5 16 15 11 0 128"},  // universal smushing
      {"script", "Biblioteka"},    // kerning
      {"standard", "WAVY XX A  B", "flf2a$ 6 5 16 15 11 0 191"},  // every rule, big X and hardblank
      {"standard", "WAVY XX A  B", "flf2a$ 6 5 16 63 11"},  // old layout: no hardblank rule
      {"standard", "Hi!", "flf2a$ 6 5 16 -1 11"},           // full width
      {"standard", "Zażółć gęślą jaźń", nullptr, true},     // hex code tags
      {"slant", "Łódź XłV", nullptr, true},  // a missing glyph prints nothing and keeps X and V apart
      {"small", "A\tB\n\nC\x01\n", nullptr, true},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    std::string path = font_path(c.font);
    if (c.header) {
      const std::string original = read_text(path);
      path = (dir / "font.flf").string();
      std::ofstream(path, std::ios::binary) << c.header << original.substr(original.find('\n'));
    }
    const FigletFontLoad loaded = FigletFont::load(path);
    ASSERT_TRUE(loaded.font) << c.font << ": " << loaded.error;
    std::vector<std::string> arguments{"-w", "3000", "-f", path, "--", c.text};
    if (c.utf8) arguments.insert(arguments.begin(), {"-C", "utf8"});
    const auto figlet = figlet_rows(arguments);
    ASSERT_TRUE(figlet) << "figlet is missing: " << testing::FIGLET_PROGRAM;
    EXPECT_EQ(loaded.font->render(c.text), *figlet) << c.font << " " << c.text;
  }
}

// A one-row font in full width, so that the output is the glyph rows side by side.
std::string tiny_font(std::string_view eol, std::initializer_list<const char*> tagged_lines = {}) {
  std::string font = fmt::format("flf2a$ 1 1 5 -1 1{0}a comment line{0}", eol);
  for (char c = ' '; c <= '~'; ++c) {
    if (c == 'x') font += " x @@  \t";  // leading blank and the blank before the endmark stay
    else if (c == '@') font += "@##";   // a glyph drawn with the usual endmark needs another
    else if (c == ' ') font += "$@@";
    else font += fmt::format("{}@@", c);
    font += eol;
  }
  for (int deutsch = 0; deutsch < 7; ++deutsch) font += fmt::format("d@@{}", eol);
  for (const char* line : tagged_lines) font += fmt::format("{}{}", line, eol);
  return font;
}

TEST(FigletFont, ReadsGlyphRowsAndCodeTagsOfAnyLineEnding) {
  for (const char* eol : {"\n", "\r\n", "\r"}) {
    const FigletFontLoad loaded =
        FigletFont::parse(tiny_font(eol, {"0x141  LATIN CAPITAL LETTER L WITH STROKE", "L/@@", "0101",
                                          "A2@@", "321", "L2@@", "0", "?@@", "end of glyphs", "66",
                                          "B2@@"}));
    ASSERT_TRUE(loaded.font) << loaded.error;
    // Octal 0101 replaces A, decimal 321 replaces the hex-tagged Ł, ł falls back to glyph 0, and
    // the tag after the first line without a number is never read.
    EXPECT_EQ(loaded.font->render("AxŁ@ Bł"), std::vector<std::string>{"A2 x L2@ B?"});
    EXPECT_TRUE(loaded.font->render("").empty());
  }
}

TEST(FigletFont, RejectsDamagedFonts) {
  const std::string header = "flf2a$ 1 1 5 -1 0\n";
  const std::string whole = tiny_font("\n");
  const std::string not_a_font = "To nie jest plik czcionki FIGlet 2";
  const std::string truncated = "Plik czcionki FIGlet jest niekompletny";
  const std::pair<std::string, std::string> cases[] = {
      {"", not_a_font},
      {"tlf2a$ 1 1 5 -1 0\n", not_a_font},
      {"flf2a$ 1 1 5 -1\n", not_a_font},
      {"flf2a$ 1 1 5 -1 3\none comment\n", truncated},
      {header + "a@@\nb@@\n", truncated},
      {whole + "200\n", truncated},  // a code-tagged glyph without its rows
  };
  for (const auto& [text, error] : cases) {
    const FigletFontLoad loaded = FigletFont::parse(text);
    EXPECT_FALSE(loaded.font) << text;
    EXPECT_EQ(loaded.error, error) << text;
  }
  const FigletFontLoad missing = FigletFont::load("/nonexistent/slant.flf");
  EXPECT_FALSE(missing.font);
  EXPECT_EQ(missing.error, "Nie można odczytać pliku czcionki /nonexistent/slant.flf");
}

}  // namespace
}  // namespace zorvex
