#pragma once

#include <QWidget>

#include <functional>

namespace zorvex {

namespace ui {
class ThemedEntry;
class ThemedLabel;
}  // namespace ui

// The top of the main area: the view title with its accent line, and the search field.
class HeaderBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int HEIGHT = 80;
  static constexpr const char* SEARCH_PLACEHOLDER = "🔍 SZUKAJ GRY...";

  // `on_search_change` runs on every change of the search text.
  HeaderBar(QWidget* parent, std::function<void()> on_search_change);

  ui::ThemedLabel* title() const { return title_; }
  ui::ThemedEntry* search_entry() const { return search_entry_; }

 private:
  ui::ThemedLabel* title_;
  ui::ThemedEntry* search_entry_;
};

}  // namespace zorvex
