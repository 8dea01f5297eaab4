/*
 * Turns a DatabaseError thrown by the step into a console line, an error box and a false result;
 * exceptions of other types pass on to the caller.
 */
#include "ui/games/database_step.h"

#include "core/console.h"
#include "storage/database_error.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/style.h"

namespace zorvex::ui {

bool run_database_step(QWidget* parent, std::string_view action, const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const DatabaseError& error) {
    console::print("❌ Błąd bazy danych ({}): {}", action, error.what());
    show_error(parent, qt_text("Błąd bazy danych: " + database_problem_text(error)));
    return false;
  }
}

}  // namespace zorvex::ui
