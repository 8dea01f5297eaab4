// Two users' friends pages against the real stand-in server, as two launchers would show them.
#include "core/task_group.h"
#include "demo_data.h"
#include "net/http_client.h"
#include "server/dev_server.h"
#include "social/chat_file_lock.h"
#include "social/group_chat_manager.h"
#include "social/social_manager.h"
#include "support/console_capture.h"
#include "support/manual_clock.h"
#include "support/manual_dispatcher.h"
#include "support/temp_dir.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/scroll_column.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_entry.h"
#include "ui/kit/themed_label.h"
#include "ui/run_posts.h"
#include "ui/social/friends_view.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>

namespace zorvex {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using testing::DemoData;
using testing::TempDir;

// One signed-in launcher's friends page: its own clients and its own view.
struct Launcher {
  // Members are destroyed in reverse order, so the view goes before the two clients it is handed.
  std::string name;
  std::unique_ptr<SocialManager> social;
  std::unique_ptr<GroupChatManager> groups;
  std::unique_ptr<FriendsView> view;

  QStringList texts(QWidget* area) const {
    // Widgets given to deleteLater remain children until that event is delivered. Without this,
    // labels of replaced cards could still be listed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList all;
    for (const auto* label : area->findChildren<QLabel*>()) all << label->text();
    return all;
  }
  QStringList friends() const { return texts(view->friends_list()->content()); }
  QStringList invitations() const { return texts(view->pending_list()->content()); }
};

class FriendsViewsContractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options_ = DemoData::server_options(folder_ / "deployment.json");
    server_ = std::make_unique<devserver::DevServer>(options_);
    const auto started = server_->start();
    ASSERT_TRUE(started.ok) << started.error;
    // The clients talk to the server over its own certificate, so its CA file has to be set before
    // the first request in open().
    net::set_ca_bundle(server_->ca_file().string());
    ui::set_dispatcher(dispatcher_);
    // Dialogs are recorded and accepted on the spot. A real modal box would wait for a click that
    // no one makes.
    previous_runner_ = ui::set_dialog_runner([this](const ui::DialogRequest& request) {
      dialogs_.push_back((request.title + " / " + request.text).toStdString());
      return ui::DialogAnswer{true, {}};
    });
  }
  // The order matters. The views go first, then the workers are waited for: the launchers are
  // declared after tasks_, so their clients are destroyed before it and must not be in use by
  // then. The runner and the dispatcher are put back last, when no view or worker needs them.
  void TearDown() override {
    for (Launcher* launcher : {&anna_, &bartek_}) launcher->view.reset();
    tasks_.wait();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::set_dialog_runner(std::move(previous_runner_));
    ui::set_dispatcher(nullptr);
  }

  // Registers a fresh account over HTTP, then builds both clients and the view with its token. A
  // failed ASSERT leaves only this helper, not the calling test, so callers check that the view
  // exists.
  void open(Launcher& launcher, const std::string& stem) {
    // The demo data, accounts included, is shared by the tests of the process.
    static int users = 0;
    // The counter is shared by all stems: a first call with "znajomi-anna" gives "znajomi-anna1",
    // and the next with "znajomi-bartek" gives "znajomi-bartek2". No name is registered twice in
    // one process.
    launcher.name = stem + std::to_string(++users);
    const auto answer = http_.send(net::Request::post_json(
        server_->origin() + "/api/auth/register",
        {{"username", launcher.name}, {"password", "tajne1"}}));
    ASSERT_EQ(answer.status, 200) << answer.body;
    const std::string token = answer.json().value_or(Json::object()).value("token", "");
    // The token is captured by value because the clients call this long after open() has returned.
    const auto headers = [token] {
      return net::HeaderMap{{"Authorization", "Bearer " + token},
                            {"Content-Type", "application/json"}};
    };
    const auto me = [name = launcher.name] { return std::optional<std::string>(name); };
    // Each user gets a cache folder of their own, so two launchers in one process do not read each
    // other's saved data.
    launcher.social = std::make_unique<SocialManager>(
        file_lock_, SocialManager::Options{.api_url = server_->origin(),
                                           .headers = headers,
                                           .username = me,
                                           .cache_dir = home_ / launcher.name,
                                           .clock = &clock_});
    launcher.groups = std::make_unique<GroupChatManager>(GroupChatManager::Options{
        .api_url = server_->origin(), .headers = headers, .clock = &clock_});
    launcher.view = std::make_unique<FriendsView>(
        nullptr,
        FriendsView::Services{.social = *launcher.social,
                              .group_manager = *launcher.groups,
                              .tasks = tasks_,
                              .username = me,
                              .clock = &clock_},
        FriendsView::Callbacks{});
    ASSERT_TRUE(settled(launcher));
  }
  // Pumps posted results until none of the four lists is loading; false means that it did not get
  // there.
  bool settled(const Launcher& launcher) {
    return testing::run_posts_until(*dispatcher_, [&] {
      for (const char* list : {"friends", "pending", "groups", "group_invites"})
        if (launcher.view->loading(list)) return false;
      return true;
    });
  }
  // Time passes for the clients' caches and the views' timers alike.
  void wait(std::chrono::milliseconds span) {
    // The clock moves before the timers. A poll that fires inside advance() must already find the
    // cache aged, or it would be served the old list.
    clock_.advance(span);
    dispatcher_->advance(static_cast<int>(span.count()));
  }

  TempDir folder_;
  TempDir home_;
  devserver::ServerOptions options_;
  std::unique_ptr<devserver::DevServer> server_;
  net::HttpClient http_;
  testing::ManualClock clock_;
  std::shared_ptr<testing::ManualDispatcher> dispatcher_ =
      std::make_shared<testing::ManualDispatcher>();
  ChatFileLock file_lock_;
  testing::ConsoleCapture console_;
  std::vector<std::string> dialogs_;
  TaskGroup tasks_;  // after what its workers use
  Launcher anna_;
  Launcher bartek_;

 private:
  ui::DialogRunner previous_runner_;
};

TEST_F(FriendsViewsContractTest, AnInvitationShowsWithinOnePollAfterTheCacheAndAcceptingMovesBoth) {
  open(anna_, "znajomi-anna");
  open(bartek_, "znajomi-bartek");
  ASSERT_TRUE(anna_.view && bartek_.view);
  // Polls reload the selected tab, so this page has to stand on the invitations for one to turn up
  // unasked.
  bartek_.view->tabs()->setCurrentIndex(1);  // "📨 Zaproszenia"
  ASSERT_FALSE(bartek_.invitations().contains(QString::fromStdString("👤 " + anna_.name)));

  anna_.view->add_name_box()->setText(QString::fromStdString(bartek_.name));
  anna_.view->send_request();
  // The request runs on a worker, so the success dialog appears only once its result has been
  // pumped.
  ASSERT_TRUE(testing::run_posts_until(*dispatcher_, [&] { return !dialogs_.empty(); }));
  EXPECT_EQ(dialogs_.back(), "Sukces / Zaproszenie do " + bartek_.name + " zostało wysłane!");

  // The client keeps its lists for 10 s; the view polls its tab every 5 s.
  wait(SocialManager::_CACHE_TTL);
  wait(std::chrono::milliseconds(FriendsView::POLL_INTERVAL));
  const QString invitation = QString::fromStdString("👤 " + anna_.name);
  ASSERT_TRUE(testing::run_posts_until(*dispatcher_, [&] {
    return bartek_.invitations().contains(invitation);
  }));

  // Accepting moves the inviter into the invitee's friends at once...
  for (auto* button : bartek_.view->pending_list()->content()->findChildren<ui::ThemedButton*>())
    if (button->text() == "✅ Akceptuj" &&
        button->parentWidget()->findChildren<QLabel*>().front()->text() == invitation)
      button->click();
  const QString inviter = QString::fromStdString(anna_.name);
  // The lists are read after the loads have settled, so a half-finished reload is not mistaken for
  // the final state.
  ASSERT_TRUE(testing::run_posts_until(*dispatcher_, [&] {
    return settled(bartek_) && bartek_.friends().contains(inviter);
  }));
  EXPECT_FALSE(bartek_.invitations().contains(invitation));

  // ...and the invitee into the inviter's after "🔄" (or sooner, when a poll meets the answer).
  const QString invitee = QString::fromStdString(bartek_.name);
  anna_.view->refresh_all();
  // refresh_all() spaces its loads out by timer. Virtual time has to move on inside the loop, or
  // the later loads would never start and the wait would fail.
  ASSERT_TRUE(testing::run_posts_until(*dispatcher_, [&] {
    dispatcher_->advance(FriendsView::REFRESH_STAGGER);
    return settled(anna_) && anna_.friends().contains(invitee);
  }));
  // Both accounts are new, so the accepted friend is the only one.
  EXPECT_EQ(anna_.view->counter()->text(), "(1 znajomych)");
}

}  // namespace
}  // namespace zorvex
