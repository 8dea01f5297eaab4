#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace zorvex::ui {

class ContentArea;

// What every view of the main window may use of it: the area it fills, the header, the status
// line, toasts, navigation and a parent for its dialogs. Views get this, never the window
// itself; what a view works with beyond it comes through the view's own constructor.
class ViewHost {
 public:
  virtual ~ViewHost() = default;

  // The area the view fills; emptied before its builder runs. Empty before the main interface
  // exists.
  virtual ContentArea* content() = 0;
  virtual void set_header_title(const QString& title) = 0;
  // The header's search text as typed.
  virtual QString search_text() const = 0;
  // A line for the status bar; `color` is a COLORS key.
  virtual void set_status(const QString& text, std::string_view color) = 0;
  virtual void show_toast(const QString& message, const std::string& type = "info",
                          const QString& title = {}, std::function<void()> on_click = {},
                          std::optional<int> duration = std::nullopt) = 0;
  virtual void nav(std::string_view view) = 0;
  // The parent for the view's dialogs and windows.
  virtual QWidget* dialog_parent() = 0;
};

}  // namespace zorvex::ui
