#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The launcher's modal dialogs. They block in their own event loop until answered, so tests
// replace how they are shown (set_dialog_runner) and answer them directly.
namespace zorvex::ui {

enum class DialogKind { error, info, warning, question, text_input };

struct DialogRequest {
  DialogKind kind;
  QWidget* parent;
  QString title;
  QString text;
};

struct DialogAnswer {
  bool accepted = false;  // OK or "Tak"
  QString text;           // what was typed into a text input
};

using DialogRunner = std::function<DialogAnswer(const DialogRequest&)>;

// Shows later dialogs through runner; an empty runner restores the real dialogs. Returns the
// runner it replaces. UI thread only.
DialogRunner set_dialog_runner(DialogRunner runner);

void show_error(QWidget* parent, const QString& text, const QString& title = "Błąd");
void show_info(QWidget* parent, const QString& text, const QString& title = "Sukces");
void show_warning(QWidget* parent, const QString& text);  // "Uwaga"

// True when the user answers "Tak".
bool ask_yes_no(QWidget* parent, const QString& text, const QString& title = "Potwierdzenie");

// The text as typed, or nothing when the user cancels.
std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& prompt);

}  // namespace zorvex::ui
