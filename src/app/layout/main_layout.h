#pragma once

#include "app/layout/sidebar.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace zorvex {

namespace ui {
class ContentArea;
}  // namespace ui

class HeaderBar;
class StatusBar;

// The main interface: the sidebar on the left, and to its right the header, the content area
// that the views fill, and the status bar. Built once per main interface.
class MainLayout : public QWidget {
  Q_OBJECT

 public:
  static constexpr int MAIN_MARGIN = 20;
  static constexpr int HEADER_GAP = 20;      // below the header
  static constexpr int STATUS_BAR_GAP = 20;  // above the status bar

  struct Actions {
    Sidebar::Actions sidebar;
    std::function<void()> search_change;
  };

  MainLayout(QWidget* parent, const std::optional<QString>& username, Actions actions);

  Sidebar* sidebar() const { return sidebar_; }
  HeaderBar* header() const { return header_; }
  ui::ContentArea* content() const { return content_; }
  StatusBar* status_bar() const { return status_bar_; }

 private:
  Sidebar* sidebar_;
  HeaderBar* header_;
  ui::ContentArea* content_;
  StatusBar* status_bar_;
};

}  // namespace zorvex
