/*
 * Shows the modal dialogs behind a single switch. Each public show or ask function goes through
 * run(), which packs its arguments into a request and hands it to the installed runner or, when
 * there is none, to the real Qt dialogs. The answer comes back in the same form either way, and
 * the public functions reduce it to nothing, a bool or an optional text.
 */
#include "ui/kit/dialogs.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace zorvex::ui {
namespace {

// Information is the default, so DialogKind::info needs no case of its own.
QMessageBox::Icon icon_of(DialogKind kind) {
  switch (kind) {
    case DialogKind::error: return QMessageBox::Critical;
    case DialogKind::warning: return QMessageBox::Warning;
    case DialogKind::question: return QMessageBox::Question;
    default: return QMessageBox::Information;
  }
}

DialogAnswer run_text_input(const DialogRequest& request) {
  QInputDialog dialog(request.parent);
  dialog.setWindowTitle(request.title);
  dialog.setLabelText(request.text);
  dialog.setOkButtonText("OK");
  dialog.setCancelButtonText("Anuluj");
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // After a cancel the text is dropped, so typed but abandoned input never reaches the caller.
  return {accepted, accepted ? dialog.textValue() : QString()};
}

DialogAnswer run_message_box(const DialogRequest& request) {
  QMessageBox box(icon_of(request.kind), request.title, request.text, QMessageBox::NoButton,
                  request.parent);
  // Messages can contain game names or a server's answer; as plain text, any markup in them is
  // shown literally instead of being rendered.
  box.setTextFormat(Qt::PlainText);
  if (request.kind != DialogKind::question) {
    box.addButton("OK", QMessageBox::AcceptRole);
    box.exec();
    // A notice has nothing to decide, so it counts as accepted however it was closed.
    return {true, {}};
  }
  QPushButton* yes = box.addButton("Tak", QMessageBox::YesRole);
  box.addButton("Nie", QMessageBox::NoRole);
  box.exec();
  // Only a click on "Tak" accepts; "Nie" and closing the box both give false.
  return {box.clickedButton() == yes, {}};
}

DialogAnswer run_real_dialog(const DialogRequest& request) {
  return request.kind == DialogKind::text_input ? run_text_input(request)
                                                 : run_message_box(request);
}

// A function-local static, created empty on first use, so it is ready whenever the first dialog or
// set_dialog_runner comes.
DialogRunner& installed_runner() {
  static DialogRunner runner;
  return runner;
}

DialogAnswer run(DialogKind kind, QWidget* parent, const QString& title, const QString& text) {
  const DialogRequest request{kind, parent, title, text};
  const DialogRunner& runner = installed_runner();
  return runner ? runner(request) : run_real_dialog(request);
}

}  // namespace

// Handing back the old runner lets a caller put it back when done.
DialogRunner set_dialog_runner(DialogRunner runner) {
  return std::exchange(installed_runner(), std::move(runner));
}

void show_error(QWidget* parent, const QString& text, const QString& title) {
  run(DialogKind::error, parent, title, text);
}

void show_info(QWidget* parent, const QString& text, const QString& title) {
  run(DialogKind::info, parent, title, text);
}

void show_warning(QWidget* parent, const QString& text) {
  run(DialogKind::warning, parent, "Uwaga", text);
}

bool ask_yes_no(QWidget* parent, const QString& text, const QString& title) {
  return run(DialogKind::question, parent, title, text).accepted;
}

std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& prompt) {
  DialogAnswer answer = run(DialogKind::text_input, parent, title, prompt);
  // Confirming an empty field returns an empty string, which differs from the nullopt of a cancel.
  if (!answer.accepted) return std::nullopt;
  return std::move(answer.text);
}

}  // namespace zorvex::ui
