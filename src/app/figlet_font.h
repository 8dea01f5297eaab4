#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex {

struct FigletFontLoad;

// A FIGlet 2 font (.flf) and the horizontal layout that figlet 2.2.5 applies to it, so that a
// rendered text equals what `figlet -w 3000 -f FONT -- TEXT` prints for left-to-right fonts.
class FigletFont {
 public:
  static FigletFontLoad load(const std::filesystem::path& path);
  static FigletFontLoad parse(std::string_view text);

  // The output rows of a UTF-8 text: one block of the font's height per input line, trailing
  // spaces kept, hardblanks shown as spaces. Characters the font lacks take its glyph 0, or
  // nothing when it has none.
  std::vector<std::string> render(std::string_view text) const;

 private:
  // How glyphs are packed side by side; smushing with no rule set is universal smushing.
  enum class Layout { full_width, kerning, smushing };
  using Rows = std::vector<std::string>;

  // The state of one output line while glyphs are added to it.
  struct Line {
    Rows rows;
    std::size_t previous_width = 0;
  };

  FigletFont(char hardblank, std::size_t height, Layout layout, unsigned rules,
             std::map<long, Rows> glyphs);

  const Rows& glyph_for(char32_t code) const;
  void add_glyph(Line& line, const Rows& glyph) const;
  std::size_t overlap(const Line& line, const Rows& glyph) const;
  std::optional<char> smush(char left, char right, std::size_t previous_width,
                            std::size_t width) const;
  void finish_line(Line& line, std::vector<std::string>& out) const;

  char hardblank_;
  std::size_t height_;
  Layout layout_;
  unsigned rules_;
  std::map<long, Rows> glyphs_;
  Rows empty_glyph_;
};

// A loaded font, or no font and the reason in the launcher's words.
struct FigletFontLoad {
  std::optional<FigletFont> font;
  std::string error;
};

}  // namespace zorvex
