/*
 * Turns a game's colour text into a base and a lighter banner colour and remembers the pair by
 * game id, under a mutex shared by all callers.
 */
#include "ui/games/card_palette.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>

namespace zorvex::ui {
namespace {

constexpr std::array<int, 3> FALLBACK_RGB = {124, 77, 255};
constexpr double LIGHT_FACTOR = 1.4;

std::optional<int> hex_byte(std::string_view digits) {
  if (digits.size() != 2) return std::nullopt;
  unsigned value = 0;  // unsigned: a sign is not a hex digit
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + 2, value, 16);
  // from_chars stops quietly at the first bad character: "7g" reads as 7 with one character used,
  // so the end has to be checked too.
  if (ec != std::errc() || end != digits.data() + 2) return std::nullopt;
  return static_cast<int>(value);
}

std::array<int, 3> channels_of(std::string_view colour) {
  if (colour.starts_with('#')) colour.remove_prefix(1);
  std::array<int, 3> rgb{};
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    const auto byte = hex_byte(colour.substr(std::min(colour.size(), 2 * i), 2));
    // One unreadable pair discards the whole colour, so channels are never mixed with the
    // fallback's. Anything after the sixth digit is not looked at.
    if (!byte) return FALLBACK_RGB;
    rgb[i] = *byte;
  }
  return rgb;
}

std::string hex_text(const std::array<int, 3>& rgb) {
  return fmt::format("#{:02x}{:02x}{:02x}", rgb[0], rgb[1], rgb[2]);
}

}  // namespace

GradientColors generate_gradient(const GameRecord& game) {
  std::string colour = game.text("color");
  if (colour.empty()) colour = generated_color(game.text("name"));
  const std::array<int, 3> base = channels_of(colour);
  std::array<int, 3> light{};
  std::transform(base.begin(), base.end(), light.begin(), [](int channel) {
    // The cast drops the fraction: "#7c4dff" is 124, 77, 255, which becomes 173, 107 and 357
    // capped to 255, so "#ad6bff".
    return std::min(static_cast<int>(channel * LIGHT_FACTOR), 255);
  });
  return {hex_text(base), hex_text(light)};
}

std::mutex CardPalette::mutex_;
std::unordered_map<std::string, GradientColors> CardPalette::color_cache_;

GradientColors CardPalette::gradient_colors(const GameRecord& game) {
  const std::string key = game.id();
  // Held from the lookup through the insertion, so two threads asking for a new id compute it
  // once.
  std::lock_guard lock(mutex_);
  const auto found = color_cache_.find(key);
  if (found != color_cache_.end()) return found->second;
  return color_cache_.emplace(key, generate_gradient(game)).first->second;
}

}  // namespace zorvex::ui
