/*
 * Builds a game's popup menu, places it by the pointer and carries out the chosen entry. A click
 * goes through run_option to one handler: details, favourite and folder finish on the UI thread,
 * while uninstalling and library removal ask first and then go to run_on_worker. There the work
 * runs off the UI thread and returns a closure, which is posted back to show the outcome, refresh
 * and close the menu. Messages are parented to parent_, so they do not depend on the menu being
 * visible.
 */
#include "ui/games/hamburger_menu.h"

#include "core/dispatcher.h"
#include "storage/database.h"
#include "ui/games/database_step.h"
#include "ui/games/game_details_window.h"
#include "ui/games/game_menu_options.h"
#include "ui/games/game_uninstall.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/style.h"
#include "ui/kit/theme.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <system_error>

namespace zorvex::ui {
namespace {

namespace fs = std::filesystem;

constexpr int OPTION_HEIGHT = 40;

// The error_code overload makes a path that cannot be read count as absent instead of throwing.
bool folder_exists(const std::string& path) {
  std::error_code error;
  return !path.empty() && fs::is_directory(path, error);
}

}  // namespace

HamburgerMenu::HamburgerMenu(QWidget* parent, GamePtr game, bool is_installed,
                             std::string install_path, Database& db, GameMenuServices services,
                             std::function<void()> on_refresh, QPoint pointer)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint),
      parent_(parent),
      game_(std::move(game)),
      is_installed_(is_installed),
      install_path_(std::move(install_path)),
      db_(db),
      services_(std::move(services)),
      on_refresh_(std::move(on_refresh)) {
  // The previous menu is closed before _instance is replaced, while it is still the registered
  // one.
  if (_instance) _instance->destroy();
  _instance = this;
  setAttribute(Qt::WA_StyledBackground);
  setObjectName("HamburgerMenu");
  setStyleSheet(qt_text("#HamburgerMenu { background-color: " + std::string(COLORS["card"]) + "; }"));
  setFixedSize(MENU_WIDTH, MENU_HEIGHT);

  // Stays false when the database read does not complete, so the menu still opens and offers to
  // add the game.
  bool favorite = false;
  run_database_step(parent_, "ulubione", [&] { favorite = db_.is_favorite(game_->id()); });
  std::vector<std::pair<std::string, std::string>> options;
  for (const MenuOption& option : menu_options(favorite, is_installed_, folder_exists(install_path_)))
    options.emplace_back(option.key, option.label);
  build(options);
  place_at(pointer);
  show();
  // Despite its name, the delay closes nothing: it postpones taking the keyboard focus that Escape
  // needs. With this as the timer's context, the call is dropped if the menu is deleted first.
  QTimer::singleShot(AUTO_CLOSE_DELAY_MS, this, [this] {
    activateWindow();
    setFocus();
  });
}

HamburgerMenu::~HamburgerMenu() {
  // A closed menu may be deleted after a newer one has opened, so it clears the pointer just when
  // it is still the registered menu.
  if (_instance == this) _instance = nullptr;
}

// Unregisters and hides at once, but leaves deletion to lifetime_, since a worker may still be
// using the members.
void HamburgerMenu::destroy() {
  if (_instance == this) _instance = nullptr;
  hide();
  lifetime_.close();
}

// Gives null for an entry that was not offered, such as "uninstall" for a game that is not
// installed.
ThemedButton* HamburgerMenu::option_button(const std::string& key) const {
  for (const auto& [option, button] : buttons_)
    if (option == key) return button;
  return nullptr;
}

void HamburgerMenu::build(const std::vector<std::pair<std::string, std::string>>& options) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget(this);
  auto* header_line = new QHBoxLayout(header);
  header_line->setContentsMargins(15, 15, 15, 15);
  header_line->addWidget(
      new ThemedLabel(header, qt_text(game_name("Gra")), {.font_size = 16, .bold = true}), 1);
  header_line->addWidget(new ThemedLabel(header, "☰", {.font_size = 20}));
  column->addWidget(header);
  auto* line = new ThemedFrame(this, {.fill = std::string(COLORS["border"])});
  line->setFixedHeight(1);
  column->addWidget(line);

  for (const auto& [key, label] : options) {
    auto* button = new ThemedButton(this, qt_text(label),
                                    {.fill = "transparent",
                                     .hover = std::string(COLORS["bg_secondary"]),
                                     .height = OPTION_HEIGHT,
                                     .font_size = 13,
                                     .corner_radius = 0});
    button->setStyleSheet(button->styleSheet() + " ThemedButton { text-align: left; padding-left: 15px; }");
    // The key is copied into the handler because the options list is a local of the constructor
    // and is gone by the time of a click.
    connect(button, &QPushButton::clicked, this, [this, key = key] { run_option(key); });
    column->addWidget(button);
    buttons_.emplace_back(key, button);
  }
  column->addStretch(1);
  auto* close_button = new ThemedButton(this, "Zamknij",
                                        {.fill = std::string(COLORS["danger"]),
                                         .hover = std::string(COLORS["danger_hover"]),
                                         .font_size = 12,
                                         .corner_radius = 0});
  connect(close_button, &QPushButton::clicked, this, &HamburgerMenu::destroy);
  column->addWidget(close_button);
}

// menu_placement counts from a screen corner at (0, 0), so the screen's origin is subtracted
// before and added back after. On a 1920 wide screen starting at x 1920, a pointer at 3700 is 1780
// locally, is moved to 1610 and ends at 3530. A pointer on no screen uses the primary one, and a
// fixed size stands in when there is none.
void HamburgerMenu::place_at(QPoint pointer) {
  const QScreen* screen = QGuiApplication::screenAt(pointer);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
  const MenuPlacement at =
      menu_placement(pointer.x() - area.x(), pointer.y() - area.y(), area.width(), area.height(),
                     MENU_WIDTH, MENU_HEIGHT, MARGIN);
  move(area.x() + at.left, area.y() + at.top);
}

void HamburgerMenu::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    destroy();
    return;
  }
  QWidget::keyPressEvent(event);
}

void HamburgerMenu::run_option(const std::string& key) {
  // Both keys open the same window, and an unknown key does nothing.
  if (key == "details" || key == "tags") open_details();
  else if (key == "favorite") toggle_favorite();
  else if (key == "folder") open_folder();
  else if (key == "uninstall") uninstall();
  else if (key == "remove_lib") remove_from_library();
}

std::string HamburgerMenu::game_name(std::string_view fallback) const {
  return game_->text("name", fallback);
}

void HamburgerMenu::open_details() {
  // The window is handed parent_ and not this menu, which closes right after.
  new GameDetailsWindow(parent_, game_, db_);
  destroy();
}

void HamburgerMenu::toggle_favorite() {
  bool favorite = false;
  // A failed step leaves the menu open and skips the refresh, as nothing has changed.
  if (!run_database_step(parent_, "ulubione", [&] { favorite = db_.toggle_favorite(game_->id()); }))
    return;
  show_info(parent_, favorite ? "⭐ Dodano do ulubionych!" : "Usunięto z ulubionych", "Ulubione");
  if (on_refresh_) on_refresh_();
  destroy();
}

void HamburgerMenu::open_folder() {
  // Checked again because the folder may have gone since the menu was built.
  if (!folder_exists(install_path_)) {
    show_warning(parent_, "Folder instalacji nie istnieje");
  } else if (services_.open_folder) {
    const std::string error = services_.open_folder(install_path_);
    if (!error.empty()) show_error(parent_, qt_text("Nie można otworzyć folderu:\n" + error));
  }
  destroy();
}

void HamburgerMenu::uninstall() {
  const std::string name = game_name("tę grę");
  // Asked before the confirmation. Both this refusal and a "no" below leave the menu open for
  // another choice.
  if (services_.is_busy && services_.is_busy(game_->id())) {
    show_warning(parent_, qt_text("Nie można teraz odinstalować '" + name +
                                  "': gra jest uruchomiona, pobierana lub aktualizowana."));
    return;
  }
  if (!ask_yes_no(parent_, qt_text("Czy na pewno odinstalować '" + name +
                                   "'?\n\nWszystkie pliki gry zostaną usunięte.")))
    return;
  // The id, name, folder and report callback are copied for the worker, while db_ is reached
  // through this, so the menu must outlive the work. The report blocks, so it runs here, and just
  // after a successful uninstall. The returned closure touches widgets and therefore runs on the
  // UI thread.
  run_on_worker([this, id = game_->id(), name, games_dir = services_.games_dir,
                 report = services_.report_uninstalled]() -> std::function<void()> {
    const UninstallResult result = uninstall_game_files(db_, id, games_dir);
    if (result.outcome == UninstallResult::Outcome::Uninstalled && report) report(id);
    return [this, result, name] {
      switch (result.outcome) {
        case UninstallResult::Outcome::Uninstalled:
          show_info(parent_, qt_text("✅ '" + name + "' odinstalowana!"));
          if (on_refresh_) on_refresh_();
          break;
        case UninstallResult::Outcome::NoRights:
          show_error(parent_, "Brak uprawnień do usunięcia plików");
          break;
        case UninstallResult::Outcome::Failed:
          show_error(parent_, qt_text("Nie udało się odinstalować:\n" + result.error));
          break;
      }
    };
  });
}

void HamburgerMenu::remove_from_library() {
  const std::string name = game_name("tę grę");
  if (!ask_yes_no(parent_, qt_text("Czy na pewno usunąć '" + name +
                                   "' z biblioteki?\n\nGrę można później ponownie dodać.")))
    return;
  run_on_worker([this, id = game_->id(), name,
                 remove = services_.remove_from_library]() -> std::function<void()> {
    // An unset service counts as a failed removal, so the user gets the error message and no
    // refresh.
    const bool removed = remove && remove(id);
    return [this, removed, name] {
      if (!removed) {
        show_error(parent_, "Nie udało się usunąć gry z biblioteki");
        return;
      }
      show_info(parent_, qt_text("✅ '" + name + "' usunięta z biblioteki"));
      if (on_refresh_) on_refresh_();
    };
  });
}

void HamburgerMenu::run_on_worker(std::function<std::function<void()>()> work) {
  // Keeps a second action from starting meanwhile. The close button is not in buttons_ and stays
  // usable.
  for (const auto& entry : buttons_) entry.second->setEnabled(false);
  // Counted before the worker starts, so closing the menu straight away already finds a task
  // pending.
  lifetime_.task_started();
  tasks_.spawn([this, work = std::move(work), guard = guard_.guard()] {
    std::function<void()> answer = work();
    ui::post(guard, [this, answer = std::move(answer)] {
      // The order matters: the answer still needs the menu's members, destroy() then requests
      // closing, and task_finished() comes last because it removes the reason for keeping the
      // menu.
      answer();
      destroy();
      lifetime_.task_finished();
    });
  });
}

}  // namespace zorvex::ui
