/*
 * Checks where and when work handed to post() runs: on the Qt application's thread, by due time
 * and then posting order, and not at all once the installation or the guarded view is gone. Each
 * test keeps its own installation in scope and then turns Qt's event loop, which gives the queued
 * work its chance to run.
 */
#include "ui/kit/qt_dispatcher_installation.h"
#include "ui/kit/view_guard.h"

#include <QApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace zorvex::ui {
namespace {

constexpr int WAIT_MS = 5000;

TEST(QtDispatcher, RunsWorkPostedFromAWorkerOnTheUiThread) {
  const auto installed = install_qt_dispatcher();
  QThread* ran_on = nullptr;
  // Only the inner lambda is posted. The join ensures that it is queued before the wait starts.
  std::thread worker([&] { post([&] { ran_on = QThread::currentThread(); }); });
  worker.join();
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran_on != nullptr; }, WAIT_MS));
  EXPECT_EQ(ran_on, QApplication::instance()->thread());
}

TEST(QtDispatcher, RunsByDueTimeThenPostingOrder) {
  const auto installed = install_qt_dispatcher();
  std::vector<std::string> order;
  post([&] { order.push_back("late"); }, 40);
  post([&] { order.push_back("soon"); }, 10);
  post([&] { order.push_back("first"); });
  post([&] { order.push_back("second"); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() == 4; }, WAIT_MS));
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "soon", "late"}));
}

TEST(QtDispatcher, DropsQueuedAndLaterPostsOnceUninstalled) {
  int ran = 0;
  {
    const auto installed = install_qt_dispatcher();
    post([&] { ++ran; });
    post([&] { ++ran; }, 5);
  }
  post([&] { ++ran; });
  // Longer than the 5 ms delay, so a timer left over would have fired by now.
  QTest::qWait(30);
  EXPECT_EQ(ran, 0);
}

TEST(QtDispatcher, DropsAnswersForAViewThatHasGone) {
  const auto installed = install_qt_dispatcher();
  int living_answers = 0;
  int gone_answers = 0;
  ViewGuard living;
  auto leaving = std::make_unique<ViewGuard>();
  std::thread worker([&, living_guard = living.guard(), leaving_guard = leaving->guard()] {
    post(living_guard, [&] { ++living_answers; });
    post(leaving_guard, [&] { ++gone_answers; });
  });
  worker.join();
  leaving.reset();  // the view goes while its answer is still queued
  EXPECT_TRUE(QTest::qWaitFor([&] { return living_answers == 1; }, WAIT_MS));
  // The answer for the gone view was posted second and could still be queued, hence one more turn.
  QApplication::processEvents();
  EXPECT_EQ(gone_answers, 0);
}

}  // namespace
}  // namespace zorvex::ui
