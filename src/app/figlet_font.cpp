#include "app/figlet_font.h"

#include "core/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace zorvex {
namespace {

constexpr unsigned RULE_EQUAL = 1;
constexpr unsigned RULE_UNDERSCORE = 2;
constexpr unsigned RULE_HIERARCHY = 4;
constexpr unsigned RULE_OPPOSITE_PAIR = 8;
constexpr unsigned RULE_BIG_X = 16;
constexpr unsigned RULE_HARDBLANK = 32;
constexpr unsigned ALL_RULES = 63;
constexpr long FULL_LAYOUT_KERNING = 64;
constexpr long FULL_LAYOUT_SMUSHING = 128;

// Every font carries these glyphs, in this order, before any code-tagged one: ASCII 32..126,
// then Ä Ö Ü ä ö ü ß.
constexpr std::array<long, 7> DEUTSCH_CODES = {196, 214, 220, 228, 246, 252, 223};

// The signature, hardblank, height, baseline, maximum length, old layout and comment count are
// required; the print direction, full layout and code-tag count may follow.
constexpr std::size_t REQUIRED_HEADER_NUMBERS = 5;
constexpr std::size_t FULL_LAYOUT_INDEX = 6;

constexpr std::string_view BLANKS = " \t\r\n\v\f";

const std::string NOT_A_FONT = "To nie jest plik czcionki FIGlet 2";
const std::string TRUNCATED = "Plik czcionki FIGlet jest niekompletny";

// Lines of a font file, which may end in LF, CR LF or a lone CR.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  std::optional<std::string_view> next() {
    if (position_ >= text_.size()) return std::nullopt;
    const std::size_t end = std::min(text_.find_first_of("\r\n", position_), text_.size());
    const std::string_view line = text_.substr(position_, end - position_);
    position_ = end + 1;
    if (end + 1 < text_.size() && text_[end] == '\r' && text_[end + 1] == '\n') ++position_;
    return line;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// The leading numbers of a text as strtol reads them, at most `limit` of them.
std::vector<long> leading_numbers(std::string_view text, std::size_t limit, int base) {
  const std::string copy(text);
  std::vector<long> numbers;
  const char* cursor = copy.c_str();
  while (numbers.size() < limit) {
    char* end = nullptr;
    const long number = std::strtol(cursor, &end, base);
    if (end == cursor) break;
    numbers.push_back(number);
    cursor = end;
  }
  return numbers;
}

// A data row without its endmark: trailing blanks go, then the last character and every copy of
// it directly before it.
std::string glyph_row(std::string_view line) {
  const std::size_t last = line.find_last_not_of(BLANKS);
  if (last == std::string_view::npos) return {};
  const char endmark = line[last];
  const std::size_t kept = line.find_last_not_of(endmark, last);
  return std::string(line.substr(0, kept == std::string_view::npos ? 0 : kept + 1));
}

std::optional<std::vector<std::string>> read_glyph(LineReader& lines, std::size_t height) {
  std::vector<std::string> rows;
  while (rows.size() < height) {
    const auto line = lines.next();
    if (!line) return std::nullopt;
    rows.push_back(glyph_row(*line));
  }
  return rows;
}

bool is_one_of(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

// The hierarchy classes, weakest first; the character of the later class survives.
std::optional<std::size_t> hierarchy_class(char c) {
  constexpr std::array<std::string_view, 6> CLASSES = {"|", "/\\", "[]", "{}", "()", "<>"};
  for (std::size_t i = 0; i < CLASSES.size(); ++i)
    if (is_one_of(CLASSES[i], c)) return i;
  return std::nullopt;
}

bool is_opposite_pair(char left, char right) {
  constexpr std::array<std::string_view, 6> PAIRS = {"[]", "][", "{}", "}{", "()", ")("};
  const char pair[] = {left, right};
  return std::find(PAIRS.begin(), PAIRS.end(), std::string_view(pair, 2)) != PAIRS.end();
}

}  // namespace

FigletFont::FigletFont(char hardblank, std::size_t height, Layout layout, unsigned rules,
                       std::map<long, Rows> glyphs)
    : hardblank_(hardblank),
      height_(height),
      layout_(layout),
      rules_(rules),
      glyphs_(std::move(glyphs)),
      empty_glyph_(height) {}

FigletFontLoad FigletFont::load(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  if (!file || !(text << file.rdbuf()))
    return {std::nullopt, fmt::format("Nie można odczytać pliku czcionki {}", path.string())};
  return parse(text.view());
}

FigletFontLoad FigletFont::parse(std::string_view text) {
  LineReader lines(text);
  const auto header = lines.next();
  if (!header || !header->starts_with("flf2") || header->size() < 6) return {std::nullopt, NOT_A_FONT};
  const char hardblank = (*header)[5];
  const std::vector<long> numbers = leading_numbers(header->substr(6), FULL_LAYOUT_INDEX + 1, 10);
  if (numbers.size() < REQUIRED_HEADER_NUMBERS) return {std::nullopt, NOT_A_FONT};
  const auto height = static_cast<std::size_t>(std::max(numbers[0], 1L));
  const long old_layout = numbers[3];
  const long comment_lines = numbers[4];

  Layout layout = Layout::full_width;
  unsigned rules = 0;
  if (numbers.size() > FULL_LAYOUT_INDEX) {
    const long full_layout = numbers[FULL_LAYOUT_INDEX];
    if (full_layout & FULL_LAYOUT_SMUSHING) {
      layout = Layout::smushing;
      rules = static_cast<unsigned>(full_layout) & ALL_RULES;
    } else if (full_layout & FULL_LAYOUT_KERNING) {
      layout = Layout::kerning;
    }
  } else if (old_layout == 0) {
    layout = Layout::kerning;
  } else if (old_layout > 0) {
    // The old layout code has no room for the hardblank rule; figlet drops it there too.
    layout = Layout::smushing;
    rules = static_cast<unsigned>(old_layout) & (ALL_RULES & ~RULE_HARDBLANK);
  }

  for (long i = 0; i < comment_lines; ++i)
    if (!lines.next()) return {std::nullopt, TRUNCATED};

  std::map<long, Rows> glyphs;
  const auto read_into = [&](long code) {
    auto rows = read_glyph(lines, height);
    if (rows) glyphs[code] = std::move(*rows);
    return rows.has_value();
  };
  for (long code = ' '; code <= '~'; ++code)
    if (!read_into(code)) return {std::nullopt, TRUNCATED};
  for (const long code : DEUTSCH_CODES)
    if (!read_into(code)) return {std::nullopt, TRUNCATED};

  // Code-tagged glyphs run until the first line that does not start with a number; a later glyph
  // for the same code replaces the earlier one. -1 is not a valid code and ends the list too.
  while (const auto tag_line = lines.next()) {
    const std::vector<long> tag = leading_numbers(*tag_line, 1, 0);
    if (tag.empty() || tag[0] == -1) break;
    if (!read_into(tag[0])) return {std::nullopt, TRUNCATED};
  }
  return {FigletFont(hardblank, height, layout, rules, std::move(glyphs)), {}};
}

std::vector<std::string> FigletFont::render(std::string_view text) const {
  std::vector<std::string> out;
  Line line{Rows(height_)};
  for (char32_t code : utf8_code_points(text)) {
    if (code == U'\n' || code == U'\r' || code == U'\v' || code == U'\f') {
      finish_line(line, out);
      continue;
    }
    if (code == U'\t') code = U' ';
    if (code < U' ' || code == 0x7F) continue;
    add_glyph(line, glyph_for(code));
  }
  // A line break prints even an empty line; the end of the text prints only what it holds.
  if (!line.rows.front().empty()) finish_line(line, out);
  return out;
}

const FigletFont::Rows& FigletFont::glyph_for(char32_t code) const {
  if (const auto found = glyphs_.find(static_cast<long>(code)); found != glyphs_.end())
    return found->second;
  if (const auto missing = glyphs_.find(0); missing != glyphs_.end()) return missing->second;
  return empty_glyph_;
}

void FigletFont::add_glyph(Line& line, const Rows& glyph) const {
  const std::size_t width = glyph.front().size();
  const std::size_t amount = overlap(line, glyph);
  for (std::size_t r = 0; r < height_; ++r) {
    std::string& row = line.rows[r];
    const std::string& part = glyph[r];
    const std::size_t length = row.size();
    for (std::size_t i = 0; i < amount && i < part.size(); ++i) {
      // Columns that would fall left of the margin are blank by construction of the overlap.
      if (length + i < amount) continue;
      char& cell = row[length - amount + i];
      cell = smush(cell, part[i], line.previous_width, width).value_or(part[i]);
    }
    if (amount < part.size()) row.append(part, amount);
  }
  line.previous_width = width;
}

// How many columns the glyph moves left into the line: in each row up to the gap between the
// line's last and the glyph's first visible character, one more where those two smush. On an
// empty line this cuts the glyph's common leading blank columns, as figlet 2.2.5 does.
std::size_t FigletFont::overlap(const Line& line, const Rows& glyph) const {
  if (layout_ == Layout::full_width) return 0;
  const std::size_t width = glyph.front().size();
  std::size_t amount = width;
  for (std::size_t r = 0; r < height_; ++r) {
    const std::string& row = line.rows[r];
    const std::string& part = glyph[r];
    const std::size_t lead = std::min(part.find_first_not_of(' '), part.size());
    const std::size_t last = row.find_last_not_of(' ');
    std::size_t gap = 0;
    if (last == std::string::npos) {
      gap = row.size() + lead;
    } else {
      gap = row.size() - 1 - last + lead;
      if (lead < part.size() && smush(row[last], part[lead], line.previous_width, width)) ++gap;
    }
    amount = std::min(amount, gap);
  }
  return amount;
}

// The character that two overlapping characters become, or nothing when they cannot share a
// column. Glyphs narrower than two columns only ever touch their neighbours.
std::optional<char> FigletFont::smush(char left, char right, std::size_t previous_width,
                                      std::size_t width) const {
  if (left == ' ') return right;
  if (right == ' ') return left;
  if (previous_width < 2 || width < 2) return std::nullopt;
  if (layout_ != Layout::smushing) return std::nullopt;
  if (rules_ == 0) return left == hardblank_ ? right : right == hardblank_ ? left : right;
  if (left == hardblank_ || right == hardblank_) {
    if ((rules_ & RULE_HARDBLANK) && left == right) return left;
    return std::nullopt;
  }
  if ((rules_ & RULE_EQUAL) && left == right) return left;
  if (rules_ & RULE_UNDERSCORE) {
    constexpr std::string_view BORDERS = "|/\\[]{}()<>";
    if (left == '_' && is_one_of(BORDERS, right)) return right;
    if (right == '_' && is_one_of(BORDERS, left)) return left;
  }
  if (rules_ & RULE_HIERARCHY) {
    const auto left_class = hierarchy_class(left);
    const auto right_class = hierarchy_class(right);
    if (left_class && right_class && *left_class != *right_class)
      return *left_class > *right_class ? left : right;
  }
  if ((rules_ & RULE_OPPOSITE_PAIR) && is_opposite_pair(left, right)) return '|';
  if (rules_ & RULE_BIG_X) {
    if (left == '/' && right == '\\') return '|';
    if (left == '\\' && right == '/') return 'Y';
    if (left == '>' && right == '<') return 'X';
  }
  return std::nullopt;
}

void FigletFont::finish_line(Line& line, std::vector<std::string>& out) const {
  for (std::string& row : line.rows) {
    std::replace(row.begin(), row.end(), hardblank_, ' ');
    out.push_back(std::move(row));
    row.clear();
  }
  line.previous_width = 0;
}

}  // namespace zorvex
