#include "app/views/store_view.h"

#include "app/views/game_actions.h"
#include "app/views/game_library.h"
#include "app/views/games_services.h"
#include "app/views/option_menu.h"
#include "app/views/store_selection.h"
#include "client/shared_state.h"
#include "core/background_release.h"
#include "core/console.h"
#include "core/dispatcher.h"
#include "ui/games/game_card.h"
#include "ui/kit/themed_frame.h"
#include "ui/shell/background_refresh.h"
#include "ui/shell/card_shelf.h"
#include "ui/shell/content_area.h"
#include "ui/shell/view_host.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cstdint>
#include <exception>

namespace zorvex {
namespace {

constexpr int BAR_PADDING = 10;
constexpr int BAR_GAP = 10;
constexpr int RECENT_GAMES_GAP = 20;

}  // namespace

// The refresh's answer: positions in the catalogue it was computed from, which it keeps. Shared
// with the grid's card maker, and freed on a worker when the grid lets it go, so neither a
// hundred thousand positions nor the last hold on a replaced catalogue stall the UI thread.
struct StoreView::Answer {
  CataloguePtr catalogue;
  std::vector<std::uint32_t> positions;

  const GamePtr& game(std::size_t index) const { return catalogue->games()[positions[index]]; }
};

const QStringList StoreView::CATEGORIES = {"Wszystkie", "Gry", "Aplikacje"};

StoreView::~StoreView() = default;

ui::CardShelf* StoreView::store_container() const { return store_container_; }
OptionMenu* StoreView::category_menu() const { return category_menu_; }

void StoreView::build(ui::ViewHost& host) {
  host_ = &host;
  host.set_header_title("🏪 Sklep");
  ui::ContentArea* content = host.content();

  if (games_.make_recent_games) recent_games_ = games_.make_recent_games(content);
  if (recent_games_) {
    content->column()->addWidget(recent_games_);
    content->column()->addSpacing(RECENT_GAMES_GAP);
  }

  auto* bar = new ui::ThemedFrame(
      content, {.fill = std::string(ui::COLORS["bg_secondary"]), .corner_radius = 10});
  auto* bar_row = new QHBoxLayout(bar);
  bar_row->setContentsMargins(BAR_PADDING, BAR_PADDING, BAR_PADDING, BAR_PADDING);
  category_menu_ = new OptionMenu(bar, CATEGORIES, [this](const QString&) { refresh_store(); });
  bar_row->addWidget(category_menu_);
  bar_row->addStretch(1);
  content->column()->addWidget(bar);
  content->column()->addSpacing(BAR_GAP);

  store_container_ = new ui::CardShelf(
      content,
      {.columns = COLUMNS, .spacing = CARD_SPACING, .row_height = ui::GameCard::CARD_HEIGHT});
  content->column()->addWidget(store_container_, 1);
  // Shown with the first screenful of a disk copy still being read, and again with the whole.
  // Asked before the refresh reads the catalogue: a copy adopted in between would otherwise
  // leave the store on the first screenful.
  if (games_.when_catalogue_complete)
    games_.when_catalogue_complete(
        [this, guard = guard_.guard()] { ui::post(guard, [this] { refresh_store(); }); });
  refresh_store();
}

void StoreView::refresh_store() {
  if (!store_container_ || host_ == nullptr) return;
  // What the refresh works from is taken now, on the UI thread.
  ui::refresh_in_background(
      tasks_, guard_, *store_container_,
      [search = host_->search_text().toStdString(),
       library = current_user() ? games_.library : nullptr] {
        const LibraryList library_list = library ? library->get_server_library() : nullptr;
        const GameIds owned = library_list ? owned_game_ids(*library_list) : GameIds();
        Answer answer{.catalogue = games_data(), .positions = {}};
        if (answer.catalogue) answer.positions = store_games(answer.catalogue->games(), owned, search);
        return released_in_background(std::move(answer));
      },
      [this](ui::CardShelf& area, const std::shared_ptr<const Answer>& games) { show_games(area, games); });
}

void StoreView::show_games(ui::CardShelf& area, const std::shared_ptr<const Answer>& games) {
  if (games->positions.empty()) {
    area.show_message("Brak gier w sklepie - najprawdopodobniej kupiłeś wszystkie",
                      {.font_size = 20, .text_color = std::string(ui::COLORS["text_muted"])});
    return;
  }
  area.show_cards(games->positions.size(), [this, games](QWidget* host, std::size_t index,
                                                         QWidget* spare) -> QWidget* {
    try {
      ui::GameCardCallbacks callbacks;
      callbacks.on_click = [this](const GamePtr& game) { actions_.open_store_game_details(game); };
      return ui::GameCard::bound(host, spare, games->game(index), {}, std::move(callbacks));
    } catch (const std::exception& e) {
      console::print("Błąd: {}", e.what());
      return nullptr;
    }
  });
}

}  // namespace zorvex
