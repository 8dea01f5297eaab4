#include "ui/shell/background_refresh.h"

#include "core/task_group.h"
#include "support/manual_dispatcher.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <vector>

namespace zorvex::ui {
namespace {

// Two refreshes of one shelf, run side by side: the first asked (another filter, say) answers
// last. Only the later question's answer may be shown, and the cards built once.
TEST(BackgroundRefreshTest, ALateAnswerToAnOlderRefreshIsDropped) {
  auto dispatcher = std::make_shared<testing::ManualDispatcher>();
  set_dispatcher(dispatcher);
  CardShelf shelf(nullptr, {.columns = 1, .spacing = 0, .row_height = 10});
  shelf.resize(100, 100);
  ViewGuard view;
  std::vector<std::size_t> shown;
  auto show = [&shown](CardShelf& area, std::size_t count) {
    shown.push_back(count);
    area.show_cards(count, [](QWidget* host, std::size_t, QWidget*) { return new QLabel("karta", host); });
  };
  std::promise<void> release_older;
  {
    TaskGroup tasks;
    refresh_in_background(
        tasks, view, shelf,
        [older = release_older.get_future().share()] {
          older.wait();
          return std::size_t{3};
        },
        show);
    refresh_in_background(tasks, view, shelf, [] { return std::size_t{2}; }, show);
    ASSERT_TRUE(dispatcher->wait_for_pending(1));
    dispatcher->run_due();
    release_older.set_value();
    tasks.wait();
  }
  dispatcher->run_due();
  EXPECT_EQ(shown, std::vector<std::size_t>{2});
  EXPECT_EQ(shelf.card_count(), 2u);

  // A refresh asked after all that is shown as usual.
  {
    TaskGroup tasks;
    refresh_in_background(tasks, view, shelf, [] { return std::size_t{4}; }, show);
    tasks.wait();
  }
  dispatcher->run_due();
  EXPECT_EQ(shown, (std::vector<std::size_t>{2, 4}));
  set_dispatcher(nullptr);
}

}  // namespace
}  // namespace zorvex::ui
