#pragma once

#include "core/task_group.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/view_guard.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace zorvex::ui {

class ThemedLabel;

// (online, health data): the server-status answer of the catalogue client.
using StatusProbe = std::function<std::pair<bool, nlohmann::ordered_json>()>;

// When the strip asks: shortly after it opens, then after each started check.
struct StatusCheckTiming {
  static constexpr std::chrono::milliseconds FIRST_CHECK_DELAY{500};
  static constexpr std::chrono::milliseconds CHECK_INTERVAL{10000};

  std::chrono::milliseconds first_check = FIRST_CHECK_DELAY;
  std::chrono::milliseconds interval = CHECK_INTERVAL;
};

// The strip over the sign-in tabs that says whether the server is ready. It asks shortly after
// it opens and then again after each started check, as long as the previous check has come
// back; a check that hangs ends the periodic asking.
class ServerStatusStrip : public ThemedFrame {
  Q_OBJECT

 public:
  static constexpr int HEIGHT = 35;

  ServerStatusStrip(QWidget* parent, StatusProbe probe, StatusCheckTiming timing = {});
  ~ServerStatusStrip() override;

  // Nothing is asked, shown or scheduled any more.
  void stop();

  QString status_text() const;

 private:
  void tick();
  void show_status(bool online, const nlohmann::ordered_json& health);

  StatusProbe probe_;
  StatusCheckTiming timing_;
  ThemedLabel* label_;
  // Shared with the workers, which never touch the strip itself.
  struct Flags {
    std::atomic<bool> stopped = false;
    std::atomic<bool> checking = false;
  };
  std::shared_ptr<Flags> flags_ = std::make_shared<Flags>();
  ViewGuard guard_;
  TaskGroup workers_;
};

}  // namespace zorvex::ui
