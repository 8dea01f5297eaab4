#include "app/views/library_view.h"

#include "app/views/game_actions.h"
#include "app/views/game_library.h"
#include "app/views/games_services.h"
#include "app/views/segmented_buttons.h"
#include "client/shared_state.h"
#include "core/background_release.h"
#include "core/console.h"
#include "core/dispatcher.h"
#include "ui/games/game_card.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_label.h"
#include "ui/shell/background_refresh.h"
#include "ui/shell/card_shelf.h"
#include "ui/shell/content_area.h"
#include "ui/shell/view_host.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <exception>

namespace zorvex {
namespace {

constexpr int BAR_GAP = 10;
constexpr int SIGN_IN_MARGIN = 50;

QStringList filter_labels() {
  QStringList labels;
  for (const auto& choice : LIBRARY_FILTERS) labels << ui::qt_text(choice.label);
  return labels;
}

}  // namespace

LibraryView::~LibraryView() = default;

ui::CardShelf* LibraryView::lib_container() const { return lib_container_; }
SegmentedButtons* LibraryView::lib_filter() const { return lib_filter_; }

void LibraryView::build(ui::ViewHost& host) {
  host.set_header_title("📚 Biblioteka");
  ui::ContentArea* content = host.content();
  if (!current_user()) {
    auto* page = new QWidget(content);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(SIGN_IN_MARGIN, SIGN_IN_MARGIN, SIGN_IN_MARGIN, SIGN_IN_MARGIN);
    column->addWidget(new ui::ThemedLabel(page, "Zaloguj się", {.font_size = 20}), 0,
                      Qt::AlignHCenter | Qt::AlignTop);
    content->column()->addWidget(page, 1);
    return;
  }

  auto* bar = new QWidget(content);
  auto* bar_row = new QHBoxLayout(bar);
  bar_row->setContentsMargins(0, 0, 0, 0);
  lib_filter_ = new SegmentedButtons(bar, filter_labels(), [this](int) { refresh_library(); });
  bar_row->addWidget(lib_filter_);
  bar_row->addStretch(1);
  auto* refresh_button = new ui::ThemedButton(
      bar, "🔄 Odświerz bibliotekę",
      {.text_color = "black", .height = REFRESH_BUTTON_HEIGHT, .font_size = 12, .bold = true});
  // At least its designed width, and as wide as its text needs.
  refresh_button->setMinimumWidth(REFRESH_BUTTON_WIDTH);
  QObject::connect(refresh_button, &QPushButton::clicked, refresh_button, [this] {
    if (games_.manual_check_updates) games_.manual_check_updates();
  });
  bar_row->addWidget(refresh_button);
  content->column()->addWidget(bar);
  content->column()->addSpacing(BAR_GAP);

  lib_container_ = new ui::CardShelf(
      content, {.columns = 1, .spacing = CARD_SPACING, .row_height = ui::GameCard::CARD_HEIGHT});
  content->column()->addWidget(lib_container_, 1);
  // Shown with the first screenful of a disk copy still being read, and again with the whole;
  // asked first, as the store does.
  if (games_.when_catalogue_complete)
    games_.when_catalogue_complete(
        [this, guard = guard_.guard()] { ui::post(guard, [this] { refresh_library(); }); });
  refresh_library();
}

void LibraryView::show_filter(LibraryFilter filter) {
  if (!lib_filter_) return;
  for (std::size_t index = 0; index < LIBRARY_FILTERS.size(); ++index)
    if (LIBRARY_FILTERS[index].filter == filter) lib_filter_->choose(static_cast<int>(index));
  refresh_library();
}

LibraryFilter LibraryView::chosen_filter() const {
  return lib_filter_ ? LIBRARY_FILTERS.at(lib_filter_->chosen()).filter : LibraryFilter::all;
}

void LibraryView::refresh_library() {
  if (!lib_container_) return;
  // What the refresh works from is taken now, on the UI thread.
  ui::refresh_in_background_in_steps(
      tasks_, guard_, *lib_container_,
      [filter = chosen_filter(), library = games_.library, db = &games_.db,
       check = games_.check_game_updates, paused = games_.is_download_paused](const auto& early) {
        // Shared by the answer and the card maker, so nothing is copied on the UI thread, and
        // freed on a worker, so a library of a hundred thousand games does not stall it either
        // when the view goes.
        if (!library) return released_in_background(LibraryAnswer());
        const LibraryList list = library->get_server_library();
        const LibrarySources sources{.db = *db,
                                     .catalogue = games_data(),
                                     .check_game_updates = check,
                                     .is_download_paused = paused};
        // The first cards of a long library come as soon as those of a short one; the whole
        // list, read in one go from the database, replaces them where they stand.
        if (list->size() > FIRST_SCREEN_READ)
          if (auto first = library_first_screen(list, filter, sources, FIRST_SCREEN_CARDS))
            early(released_in_background(std::move(*first)));
        return released_in_background(library_answer(list, filter, sources));
      },
      [this](ui::CardShelf& area, const Answer& items) { show_items(area, items); });
}

void LibraryView::show_items(ui::CardShelf& area, const Answer& items) {
  if (items->empty()) {
    area.show_message("Biblioteka pusta", {.text_color = std::string(ui::COLORS["text_muted"])});
    return;
  }
  area.show_cards(items->size(), [this, items](QWidget* host, std::size_t index,
                                               QWidget* spare) -> QWidget* {
    try {
      const LibraryItem item = items->item(index);
      return ui::GameCard::bound(host, spare, item.game,
                              {.in_library = true,
                               .is_installed = item.installed,
                               .install_path = item.install_path,
                               .has_update = item.has_update,
                               .update_info = item.update_info,
                               .download_paused = item.download_paused},
                              card_callbacks());
    } catch (const std::exception& e) {
      console::print("⚠️ Błąd karty: {}", e.what());
      return nullptr;
    }
  });
}

ui::GameCardCallbacks LibraryView::card_callbacks() {
  // Removal and uninstalling are the context menu's, so the card's own stay unset.
  ui::GameCardCallbacks callbacks;
  callbacks.on_install = [this](const GamePtr& game) { actions_.install_game(game); };
  callbacks.on_play = [this](const std::string& game_id, const std::string& install_path) {
    actions_.play_game(game_id, install_path);
  };
  callbacks.on_update = games_.show_update_dialog;
  callbacks.on_menu = [this](const GamePtr& game, bool is_installed,
                             const std::string& install_path) {
    actions_.show_hamburger_menu(game, is_installed, install_path);
  };
  return callbacks;
}

}  // namespace zorvex
