#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zorvex {

// What the radio asks of the main window: its title for the listener statistics, and the
// consent dialog for a flagged station. Called on the UI thread only.
class RadioHost {
 public:
  virtual ~RadioHost() = default;
  virtual std::string radio_window_title() const = 0;
  // Shows the dialog and returns at once. The dialog records the consent itself before it calls
  // on_accept; closing it by its frame calls neither action.
  virtual void show_radio_warning_dialog(const std::string& station_name,
                                         const std::vector<std::string>& warnings,
                                         const std::string& station_slug,
                                         std::function<void()> on_accept,
                                         std::function<void()> on_reject) = 0;
};

}  // namespace zorvex
