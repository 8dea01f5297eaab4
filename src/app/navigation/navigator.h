#pragma once

#include "app/navigation/view_builder.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace zorvex {

class MainWindowServices;
class NavigationColumn;
class ViewPresence;

// Switches the content area between the views: the registry maps each view key to the builder
// that fills the area, so views plug in by registering themselves.
class Navigator {
 public:
  explicit Navigator(MainWindowServices& services);

  void register_view(std::string key, std::unique_ptr<ViewBuilder> builder);
  ViewBuilder* builder(std::string_view key) const;

  // The buttons of the main interface now shown; empty until the first one is built, and then
  // nav has no effect.
  void attach(NavigationColumn* buttons) { buttons_ = buttons; }
  void set_presence(ViewPresence* presence) { presence_ = presence; }

  // Highlights the view's button, empties the content area and runs the view's builder (a key
  // without one leaves the area empty), then tells the presence.
  void nav(std::string_view view);
  const std::string& current_view() const { return current_view_; }

  void refresh_current_view() const;
  void search_current_view() const;

 private:
  ViewBuilder* current_builder() const { return builder(current_view_); }

  MainWindowServices& services_;
  std::map<std::string, std::unique_ptr<ViewBuilder>, std::less<>> builders_;
  NavigationColumn* buttons_ = nullptr;
  ViewPresence* presence_ = nullptr;
  std::string current_view_ = "store";
};

}  // namespace zorvex
