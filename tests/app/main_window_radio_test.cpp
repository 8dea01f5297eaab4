/*
 * Runs the launcher with a real RadioManager whose player is a fake and whose server is a local
 * one. SetUp waits until the server's station has arrived; the tests then go from a click or a
 * call on the manager to the player state, the posted listener title and the consent dialog. The
 * manager belongs to the fixture and not to the launcher, so it can still be asked after the
 * window has shut down or gone.
 */
#include "app/layout/main_layout.h"
#include "app/layout/sidebar.h"
#include "launcher_fixture.h"
#include "media/adult_approved_manager.h"
#include "media/fake_radio_player.h"
#include "media/radio_manager.h"
#include "media/radio_warning_dialog.h"
#include "media/radio_widget.h"
#include "ui/kit/themed_button.h"
#include "support/eventually.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <mutex>

namespace zorvex::testing {
namespace {

using namespace std::chrono;

// The program's radio on a server of its own: the built-in stations and one flagged station.
class RadioWindowTest : public LauncherTest {
 protected:
  void SetUp() override {
    LauncherTest::SetUp();
    radio_server_.routes().Get("/api/radios", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"radios": [{"slug": "station_x", "station_id": 3, "name": "Nocna",
        "url": "http://stream/x", "flags": {"adultContent": true}}]})", "application/json");
    });
    // The handler runs on the server's own thread, so titles_ is guarded by mutex_ here and where
    // the test reads it.
    radio_server_.routes().Post(R"(/radio/api/nowplaying/(\d+)/listener)",
                                [this](const httplib::Request& req, httplib::Response& res) {
                                  std::lock_guard lock(mutex_);
                                  titles_.push_back(nlohmann::json::parse(req.body)["window_title"]);
                                  res.set_content("{}", "application/json");
                                });
    radio_server_.start();
    // Made before the radio manager, which takes it by reference, and released after it in
    // TearDown. The one-hour intervals keep periodic work out of a test's run.
    approvals_ = std::make_unique<AdultApprovedManager>(AdultApprovedManager::Options{
        .home = home.path(), .api_url = radio_server_.origin(), .check_interval = hours(1)});
    radio_manager_ = std::make_unique<RadioManager>(
        *approvals_,
        RadioManager::Options{
            .api_url = radio_server_.origin(),
            .radio_server_url = radio_server_.origin() + "/radio",
            .stream_url = "http://stream.test",
            .make_player = [log = log_](std::string&) { return std::make_unique<FakePlayer>(log); },
            .metadata_interval = hours(1),
            .ping_interval = hours(1)});
    // One slug comes from the server, so three means its station has joined the built-in ones. A
    // timeout is a fatal failure, and the test body is then skipped.
    ASSERT_TRUE(eventually([&] { return radio_manager_->get_stations_slugs().size() == 3; }));
    radio = radio_manager_.get();
  }
  void TearDown() override {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<RadioWarningDialog*>(top)) delete top;
    radio_manager_.reset();
    approvals_.reset();
    LauncherTest::TearDown();
  }
  static RadioWarningDialog* open_dialog() {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* found = qobject_cast<RadioWarningDialog*>(top); found && found->isVisible()) return found;
    return nullptr;
  }

  FakeHttpsServer radio_server_;
  std::mutex mutex_;
  std::vector<std::string> titles_;
  std::shared_ptr<FakePlayer::Log> log_ = std::make_shared<FakePlayer::Log>();
  std::unique_ptr<AdultApprovedManager> approvals_;
  std::unique_ptr<RadioManager> radio_manager_;
};

TEST_F(RadioWindowTest, TheSidebarPlaysTheRadioAndTheWindowAsksForConsent) {
  auto launcher = signed_in_launcher();
  auto* card = launcher->main_layout()->sidebar()->findChild<RadioWidget*>();
  ASSERT_NE(card, nullptr);
  QTest::mouseClick(card->play_button(), Qt::LeftButton);
  EXPECT_TRUE(radio->is_playing());
  // The title is posted in the background, so the test waits for it, taking the lock for each
  // look.
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(mutex_);
    return !titles_.empty();
  }));
  {
    std::lock_guard lock(mutex_);
    EXPECT_EQ(titles_[0], launcher->windowTitle().toStdString()) << "the statistics name the window";
  }

  // The flagged station is refused for now, and the dialog must already be open when the call
  // returns.
  EXPECT_EQ(radio->switch_station("station_x").second, "Wymagane potwierdzenie");
  RadioWarningDialog* dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->parentWidget(), launcher.get());
  EXPECT_TRUE(dialog->isModal());
  for (auto* button : dialog->findChildren<QPushButton*>())
    if (button->text() == RadioWarningDialog::ACCEPT_TEXT) QTest::mouseClick(button, Qt::LeftButton);
  // Accepting alone completes the switch: the test does not call switch_station again, and the
  // approval is kept for the slug.
  EXPECT_EQ(radio->get_current_station().slug, "station_x");
  EXPECT_TRUE(radio->is_adult_approved("station_x"));
}

TEST_F(RadioWindowTest, TheShutdownStopsTheRadioAndReleasesThePlayer) {
  auto launcher = signed_in_launcher();
  radio->play();
  launcher->_shutdown();
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(radio->is_playing());
  // The manager outlives the shutdown, but without a player it refuses to play.
  EXPECT_EQ(radio->play().second, "VLC niedostępne");

  launcher.reset();
  radio->switch_station("station_x");
  EXPECT_EQ(open_dialog(), nullptr) << "a window that has gone is never asked";
  EXPECT_EQ(radio->get_current_station().slug, "station_1");
}

}  // namespace
}  // namespace zorvex::testing
