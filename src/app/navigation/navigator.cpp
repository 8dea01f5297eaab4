#include "app/navigation/navigator.h"

#include "app/layout/content_area.h"
#include "app/layout/navigation_column.h"
#include "app/navigation/main_window_services.h"
#include "app/navigation/view_presence.h"

namespace zorvex {

Navigator::Navigator(MainWindowServices& services) : services_(services) {}

void Navigator::register_view(std::string key, std::unique_ptr<ViewBuilder> builder) {
  builders_[std::move(key)] = std::move(builder);
}

ViewBuilder* Navigator::builder(std::string_view key) const {
  const auto found = builders_.find(key);
  return found == builders_.end() ? nullptr : found->second.get();
}

void Navigator::nav(std::string_view view) {
  ContentArea* content = services_.content();
  if (buttons_ == nullptr || content == nullptr) return;
  buttons_->highlight(view);
  current_view_ = std::string(view);
  content->clear();
  if (ViewBuilder* view_builder = current_builder()) view_builder->build(services_);
  if (presence_ == nullptr) return;
  if (view == "store") presence_->set_browsing_store();
  else if (view == "library") presence_->set_browsing_library();
}

void Navigator::refresh_current_view() const {
  if (ViewBuilder* view_builder = current_builder()) view_builder->refresh();
}

void Navigator::search_current_view() const {
  if (ViewBuilder* view_builder = current_builder()) view_builder->search();
}

}  // namespace zorvex
