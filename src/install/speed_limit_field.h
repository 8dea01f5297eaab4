#pragma once

#include <QWidget>

#include <functional>

namespace zorvex::ui {

class ThemedButton;
class ThemedEntry;
class ThemedLabel;

// The download speed limit in the settings: a field in MB/s ("0" or empty: no limit), "Zapisz"
// (or Enter) and a line that says what became of it. A text that is no limit is refused with
// the rule, and the limit in force stays.
class SpeedLimitField : public QWidget {
  Q_OBJECT

 public:
  // `apply` stores the limit and puts it in force; false when it could not be stored.
  SpeedLimitField(QWidget* parent, double current_mb, std::function<bool(double mb)> apply);

  ThemedEntry* entry() const { return entry_; }
  ThemedButton* save_button() const { return save_; }
  ThemedLabel* message() const { return message_; }

 private:
  void save();

  std::function<bool(double mb)> apply_;
  ThemedEntry* entry_;
  ThemedButton* save_;
  ThemedLabel* message_;
};

}  // namespace zorvex::ui
