/*
 * Fetches a version's change entry on a worker, then returns to the UI thread to open a window
 * with it or with a fallback entry. One flag and one window pointer, both kept on the UI thread,
 * stop repeated asks from starting a second fetch or stacking windows.
 */
#include "app/whats_new/whats_new_controller.h"

#include "core/console.h"
#include "core/dispatcher.h"
#include "core/stack_trace.h"
#include "ui/chrome/what_new_widget.h"

#include <chrono>

namespace zorvex {

WhatsNewController::WhatsNewController(Options options)
    : options_(std::move(options)), client_(std::make_shared<WhatsNewClient>(options_.api_url)) {}

WhatsNewController::~WhatsNewController() = default;

void WhatsNewController::check_and_show_whats_new() {
  if (open_) {
    open_->raise();
    open_->activateWindow();
    return;
  }
  if (fetching_) return;
  fetching_ = true;
  // The worker gets its own hold on the client and a copy of the version, so it reads no member;
  // members are touched only in the posted step.
  workers_.spawn([this, client = client_, version = options_.version, guard = guard_.guard()] {
    std::optional<WhatsNewEntry> entry = client->fetch(version);
    ui::post(guard, [this, version, entry = std::move(entry)] {
      // Cleared before anything can throw, so a failed opening does not block later asks.
      fetching_ = false;
      try {
        const auto changes = entry ? entry->find("changes") : WhatsNewEntry::const_iterator{};
        // The entry is tested first, as the iterator is only a default one without it. A missing,
        // non-array or empty "changes" leads to the fallback.
        if (entry && changes != entry->end() && changes->is_array() && !changes->empty())
          open(version, *entry);
        else
          _show_whatsnew_fallback(version);
      } catch (const std::exception& e) {
        console::print("❌ Błąd check_and_show_whats_new: {}", e.what());
        console::print_stack_trace();
        _show_whatsnew_fallback(version);
      }
    });
  });
}

std::optional<WhatsNewEntry> WhatsNewController::_fetch_whatsnew(const std::string& version) {
  return client_->fetch(version);
}

void WhatsNewController::_show_whatsnew_fallback(const std::string& version) {
  open(version, whats_new_fallback(version, std::chrono::system_clock::now()));
}

void WhatsNewController::_on_whatsnew_close() {
  if (open_) open_->close();
  open_ = nullptr;
}

void WhatsNewController::_open_whatsnew_website() {
  if (options_.open_url) options_.open_url(options_.news_url);
}

void WhatsNewController::open(const std::string& version, const WhatsNewEntry& entry) {
  // Closes the previous window before its pointer is overwritten.
  if (open_) open_->close();
  open_ = new ui::WhatNewWidget(options_.window, version, entry,
                                {.read_file = options_.read_file,
                                 .open_website = [this] { _open_whatsnew_website(); }});
  open_->show();
}

}  // namespace zorvex
