#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

namespace zorvex {

class RadioManager;

// The consent question for a flagged station: modal over the main window, built and shown at
// once. Accepting records the consent for 5 hours (through the radio manager, when there is
// one) before on_accept; cancelling calls on_reject; closing it by its frame calls neither.
class RadioWarningDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int WIDTH = 550;
  static constexpr const char* ACCEPT_TEXT = "✅ Tak, kontynuuj (ważne 5h)";
  static constexpr const char* CANCEL_TEXT = "❌ Anuluj";

  RadioWarningDialog(QWidget* parent, const std::string& station_name,
                     const std::vector<std::string>& warnings_list, std::string station_slug,
                     std::function<void()> on_accept, std::function<void()> on_reject,
                     RadioManager* radio_manager);

 private:
  void accept_consent();
  void cancel();

  std::function<void()> on_accept_;
  std::function<void()> on_reject_;
  std::string station_slug_;
  RadioManager* radio_manager_;
};

}  // namespace zorvex
