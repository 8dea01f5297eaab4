#pragma once

#include <functional>
#include <string_view>

class QWidget;

namespace zorvex::ui {

// Runs one database call of a window on the UI thread. A failure prints
// "❌ Błąd bazy danych ({action}): {SQLite's words}" and shows "Błąd bazy danych: {reason}" in an
// error box; the answer says whether the call went through.
bool run_database_step(QWidget* parent, std::string_view action, const std::function<void()>& step);

}  // namespace zorvex::ui
