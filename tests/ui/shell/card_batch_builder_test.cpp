/*
 * Checks that the builder fills a layout in batches: the first inside start(), the others from the
 * event loop, with the done callback after the last. The tests use a batch size of 3 on a visible
 * host, so that visibility and positions can be checked. Starting again or cancelling must end the
 * earlier run without its done callback.
 */
#include "ui/shell/card_batch_builder.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace zorvex::ui {
namespace {

constexpr int WAIT_MS = 5000;

class CardBatchBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.resize(300, 600);
    host.show();
  }

  // Builds a label for item i into the column and notes it under `run`.
  CardBatchBuilder::BuildOne builder_of(std::vector<std::size_t>& run) {
    // Holds a reference to run, so the vector has to outlive the queued turns.
    return [this, &run](std::size_t i) {
      run.push_back(i);
      auto* label = new QLabel(QString::number(i), &host);
      column->addWidget(label);
      return label;
    };
  }

  QWidget host;
  QVBoxLayout* column = new QVBoxLayout(&host);
};

TEST_F(CardBatchBuilderTest, BuildsInOrderAFewPerTurnAndLaysOutEachBatch) {
  CardBatchBuilder builder(column, 3);
  std::vector<std::size_t> built;
  int done = 0;
  builder.start(10, builder_of(built), [&] { ++done; });

  // The first batch at once, shown and laid out before control returns.
  ASSERT_EQ(built.size(), 3u);
  EXPECT_TRUE(builder.running());
  EXPECT_TRUE(column->isEnabled());
  const auto first = host.findChildren<QLabel*>();
  ASSERT_EQ(first.size(), 3);
  EXPECT_TRUE(first[2]->isVisible());
  EXPECT_GT(first[2]->y(), first[1]->y());

  // Ten items in threes take four batches of 3, 3, 3 and 1.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !builder.running(); }, WAIT_MS));
  EXPECT_EQ(built, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(done, 1);
}

TEST_F(CardBatchBuilderTest, StartingAgainOrCancellingDropsTheQueue) {
  CardBatchBuilder builder(column, 3);
  std::vector<std::size_t> old_run, new_run;
  bool old_done = false;
  builder.start(10, builder_of(old_run), [&] { old_done = true; });
  const auto build_new = builder_of(new_run);
  builder.start(4, [&](std::size_t i) {
    QWidget* built = build_new(i);
    // Item 1 is still finished and noted, while item 2 of the same batch is no longer asked for,
    // which gives {0, 1}.
    if (i == 1) builder.cancel();  // from inside a build, as a view that goes away would
    return built;
  });
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(old_run.size(), 3u);
  EXPECT_FALSE(old_done);
  EXPECT_EQ(new_run, (std::vector<std::size_t>{0, 1}));
  EXPECT_FALSE(builder.running());
  EXPECT_TRUE(column->isEnabled());
}

}  // namespace
}  // namespace zorvex::ui
