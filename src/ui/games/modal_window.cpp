/*
 * Prepares a dialog as an application-modal window and returns its empty column for the caller to
 * fill.
 */
#include "ui/games/modal_window.h"

#include "ui/kit/style.h"
#include "ui/kit/theme.h"

#include <QDialog>
#include <QVBoxLayout>

namespace zorvex::ui {

QVBoxLayout* set_up_modal_window(QDialog& window, const QString& title, int width, int height) {
  window.setWindowTitle(title);
  window.resize(width, height);
  window.setWindowModality(Qt::ApplicationModal);
  StyleSheet sheet(*window.metaObject());
  sheet.set("background-color", COLORS["bg"]);
  window.setStyleSheet(sheet.text());
  // Created with the window as parent, the column becomes its layout and is owned by it.
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  return column;
}

}  // namespace zorvex::ui
