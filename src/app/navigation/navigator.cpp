/*
 * Holds the builder of each registered view and swaps what the content area shows. nav and
 * show_unlisted do nothing until ready() holds; then both retire the unlisted view on screen and
 * go through show(), which clears the area before it builds.
 */
#include "app/navigation/navigator.h"

#include "app/layout/navigation_column.h"
#include "ui/shell/content_area.h"
#include "ui/shell/view_host.h"
#include "ui/shell/view_presence.h"

namespace zorvex {

Navigator::Navigator(ui::ViewHost& host) : host_(host) {}

void Navigator::register_view(std::string key, std::unique_ptr<ui::ViewBuilder> builder) {
  builders_[std::move(key)] = std::move(builder);
}

ui::ViewBuilder* Navigator::builder(std::string_view key) const {
  const auto found = builders_.find(key);
  return found == builders_.end() ? nullptr : found->second.get();
}

bool Navigator::ready() const { return buttons_ != nullptr && host_.content() != nullptr; }

void Navigator::nav(std::string_view view) {
  if (!ready()) return;
  buttons_->highlight(view);
  retire_unlisted();
  show(view, builder(view));
  if (presence_ == nullptr) return;
  if (view == "store") presence_->set_browsing_store();
  else if (view == "library") presence_->set_browsing_library();
}

void Navigator::show_unlisted(std::string key, std::unique_ptr<ui::ViewBuilder> view) {
  if (!ready()) return;
  // Has to come before the assignment below, which would otherwise destroy the very view whose
  // button may have made this call.
  retire_unlisted();
  unlisted_ = std::move(view);
  show(key, unlisted_.get());
}

void Navigator::show(std::string_view key, ui::ViewBuilder* view) {
  current_view_ = std::string(key);
  host_.content()->clear();
  if (view != nullptr) view->build(host_);
}

// Without an unlisted view retired_ stays as it is: a chat left for the store, then the library,
// is destroyed when the next unlisted view is retired.
void Navigator::retire_unlisted() {
  if (unlisted_) retired_ = std::move(unlisted_);
}

ui::ViewBuilder* Navigator::current_builder() const {
  return unlisted_ ? unlisted_.get() : builder(current_view_);
}

void Navigator::refresh_current_view() const {
  if (ui::ViewBuilder* view_builder = current_builder()) view_builder->refresh();
}

void Navigator::search_current_view() const {
  if (ui::ViewBuilder* view_builder = current_builder()) view_builder->search();
}

}  // namespace zorvex
