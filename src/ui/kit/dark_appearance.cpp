/*
 * Sets the look of the whole application in one call: the style first, then a palette whose roles
 * are filled from theme colour keys, then the font families.
 */
#include "ui/kit/dark_appearance.h"

#include "ui/kit/emoji_font.h"
#include "ui/kit/style.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

namespace zorvex::ui {

// Order matters: Qt tries the families from first to last for a character, so ordinary text comes
// from the first.
const QStringList FONT_FAMILIES = {"DejaVu Sans", COLOUR_EMOJI_FAMILY, "Symbola"};

void apply_dark_appearance(QApplication& app) {
  app.setStyle(QStyleFactory::create("Fusion"));

  QPalette palette;
  // Without a colour group, setColor fills the active, inactive and disabled states alike.
  const auto set = [&palette](QPalette::ColorRole role, std::string_view key) {
    palette.setColor(role, theme_color(key));
  };
  set(QPalette::Window, "bg");
  set(QPalette::WindowText, "text");
  set(QPalette::Base, "bg_secondary");
  set(QPalette::AlternateBase, "card");
  set(QPalette::Text, "text");
  set(QPalette::PlaceholderText, "text_secondary");
  set(QPalette::Button, "card");
  set(QPalette::ButtonText, "text");
  set(QPalette::BrightText, "danger");
  set(QPalette::ToolTipBase, "card");
  set(QPalette::ToolTipText, "text");
  set(QPalette::Highlight, "accent");
  set(QPalette::HighlightedText, "text_dark");
  set(QPalette::Link, "accent");
  set(QPalette::LinkVisited, "accent2");
  set(QPalette::Light, "border_light");
  set(QPalette::Midlight, "border");
  set(QPalette::Mid, "border");
  set(QPalette::Dark, "bg_gradient_start");
  set(QPalette::Shadow, "bg_gradient_start");
  // Must follow the calls above, which would otherwise overwrite these disabled colours with the
  // normal ones.
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, theme_color("text_muted"));
  app.setPalette(palette);

  // Starts from the current application font, so its size and weight stay and only the families
  // change.
  QFont font = QApplication::font();
  font.setFamilies(FONT_FAMILIES);
  QApplication::setFont(font);
}

}  // namespace zorvex::ui
