#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <span>
#include <string_view>

class QLineEdit;
class QVBoxLayout;

namespace zorvex::ui {

// The small modal windows of a conversation page. They do not block: the page goes on polling
// while one is open, and each deletes itself when it closes.
class PickerWindow : public QDialog {
  Q_OBJECT

 public:
  PickerWindow(QWidget* parent, const QString& title, int width, int height);

  QVBoxLayout* column() const { return column_; }

 private:
  QVBoxLayout* column_;
};

// "Emoji": a grid of `columns` buttons; a choice goes into `target` at its cursor, the cursor
// after it, the box focused, and the window closes.
PickerWindow* open_emoji_picker(QWidget* parent, std::span<const std::string_view> emoji, int columns,
                                QLineEdit* target);

// "Szybkie odpowiedzi": one button per reply and "Zamknij"; a choice closes the window and goes
// to `on_choice`.
PickerWindow* open_quick_replies(QWidget* parent, std::span<const std::string_view> replies,
                                 std::function<void(const QString&)> on_choice);

}  // namespace zorvex::ui
