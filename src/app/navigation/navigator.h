#pragma once

#include "ui/shell/view_builder.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace zorvex {

namespace ui {
class ViewHost;
class ViewPresence;
}  // namespace ui

class NavigationColumn;

// Switches the content area between the views: the registry maps each view key to the builder
// that fills the area, so views plug in by registering themselves. A view without a sidebar
// entry (a chat opened from the friends view) is shown with show_unlisted.
class Navigator {
 public:
  explicit Navigator(ui::ViewHost& host);

  void register_view(std::string key, std::unique_ptr<ui::ViewBuilder> builder);
  ui::ViewBuilder* builder(std::string_view key) const;

  // The buttons of the main interface now shown; empty until the first one is built, and then
  // nav has no effect.
  void attach(NavigationColumn* buttons) { buttons_ = buttons; }
  void set_presence(ui::ViewPresence* presence) { presence_ = presence; }

  // Highlights the view's button, empties the content area and runs the view's builder (a key
  // without one leaves the area empty), then tells the presence.
  void nav(std::string_view view);
  // Empties the content area and builds `view` into it under `key`; the sidebar keeps its
  // highlight, and Ctrl+R and the search reach `view` until another view is shown. The view may
  // be the one whose button asked for it.
  void show_unlisted(std::string key, std::unique_ptr<ui::ViewBuilder> view);
  const std::string& current_view() const { return current_view_; }

  void refresh_current_view() const;
  void search_current_view() const;

 private:
  ui::ViewBuilder* current_builder() const;
  bool ready() const;
  void show(std::string_view key, ui::ViewBuilder* view);
  void retire_unlisted();

  ui::ViewHost& host_;
  std::map<std::string, std::unique_ptr<ui::ViewBuilder>, std::less<>> builders_;
  NavigationColumn* buttons_ = nullptr;
  ui::ViewPresence* presence_ = nullptr;
  std::string current_view_ = "store";
  std::unique_ptr<ui::ViewBuilder> unlisted_;  // the unlisted view shown, if one is
  // The unlisted view shown before, kept until the next one replaces it: the click that left
  // it may still be running in it.
  std::unique_ptr<ui::ViewBuilder> retired_;
};

}  // namespace zorvex
