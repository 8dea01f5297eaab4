/*
 * Clicks through the radio card and its consent dialog over a real station manager, with a local
 * HTTPS server for the station data and a fake player that logs what it is told. Two clocks are at
 * work: the manager polls in real time, so its results are awaited with eventually, while the
 * card's timers run on a manual dispatcher that moves when a test advances it. A test for a new
 * song therefore waits for the manager first and advances the dispatcher second. The song text is
 * shared with the server's handler and is guarded by a mutex.
 */
#include "fake_radio_player.h"
#include "media/adult_approved_manager.h"
#include "media/radio_host.h"
#include "media/radio_manager.h"
#include "media/radio_warning_dialog.h"
#include "media/radio_widget.h"
#include "net/http_client.h"
#include "support/eventually.h"
#include "support/fake_https_server.h"
#include "support/manual_dispatcher.h"
#include "support/temp_dir.h"
#include "support/test_pictures.h"
#include "support/text_fit_check.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_label.h"

#include <QApplication>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <mutex>

namespace zorvex {
namespace {

using namespace std::chrono;
using Json = nlohmann::ordered_json;

// The main window's part: the consent question as the real dialog, over a plain window.
class DialogHost final : public RadioHost {
 public:
  // Takes the manager's pointer by reference because the host is built before the manager exists.
  // The pointer is still null then; it is read when a dialog is opened, after SetUp has filled it.
  explicit DialogHost(QWidget& window, RadioManager*& radio) : window_(window), radio_(radio) {}
  std::string radio_window_title() const override { return "ZORVEX LAUNCHER"; }
  void show_radio_warning_dialog(const std::string& name, const std::vector<std::string>& warnings,
                                 const std::string& slug, std::function<void()> on_accept,
                                 std::function<void()> on_reject) override {
    new RadioWarningDialog(&window_, name, warnings, slug, std::move(on_accept),
                           std::move(on_reject), radio_);
  }

 private:
  QWidget& window_;
  RadioManager*& radio_;
};

class RadioWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake server's certificate comes from its own authority, so this has to be in place
    // before the first request goes out.
    net::set_ca_bundle(testing::FakeHttpsServer::ca_file());
    ui::set_dispatcher(dispatcher_);
    // The merged order is station_1, station_x, station_2: the two from here, then the built-in
    // one that the answer lacks. The arrow tests depend on that order, with the flagged station in
    // the middle.
    server_.routes().Get("/api/radios", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"radios": [
        {"slug": "station_1", "station_id": 1, "name": "Jedynka", "url": "http://stream/1"},
        {"slug": "station_x", "station_id": 3, "name": "Nocna", "url": "http://stream/x", "icon": "🌙",
         "flags": {"adultContent": true, "mildSwears": true}}]})", "application/json");
    });
    // The same song is served for whichever station id is asked, so a test sets one string and
    // need not care which station is current.
    server_.routes().Get(R"(/radio/api/nowplaying/(\d+))",
                         [this](const httplib::Request&, httplib::Response& res) {
                           // The handler runs on a server thread while the test may be changing
                           // the song.
                           std::lock_guard lock(mutex_);
                           res.set_content(Json{{"is_online", true},
                                                {"now_playing", {{"song", {{"text", song_}}}}}}
                                               .dump(),
                                           "application/json");
                         });
    server_.routes().Post(R"(/radio/api/nowplaying/(\d+)/listener)",
                          [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    // Started once its routes are in and before the managers are made, since both are given its
    // address.
    server_.start();
    // An hour between checks keeps this periodic work out of the way of a test that lasts moments.
    approvals_ = std::make_unique<AdultApprovedManager>(AdultApprovedManager::Options{
        .home = home_.path(), .api_url = server_.origin(), .check_interval = hours(1)});
    // The metadata is polled every 10 ms so that a changed song arrives quickly, while the hourly
    // ping stays out of the way. The players share one log through a captured shared_ptr, which
    // keeps it alive as long as a player may write to it.
    radio_ = std::make_unique<RadioManager>(
        *approvals_,
        RadioManager::Options{
            .api_url = server_.origin(),
            .radio_server_url = server_.origin() + "/radio",
            .stream_url = "http://stream.test",
            .make_player = [log = log_](std::string&) { return std::make_unique<testing::FakePlayer>(log); },
            .metadata_interval = milliseconds(10),
            .ping_interval = hours(1)});
    radio_pointer_ = radio_.get();
    radio_->set_parent_master(&host_);
    // The built-in list has two stations, so a count of three shows that the server's list has
    // been merged in. Without this wait a test could start on the built-in list and find no
    // station_x.
    ASSERT_TRUE(testing::eventually([&] { return radio_->get_stations_slugs().size() == 3; }));
    window_.resize(400, 500);
    // A column, as in the sidebar: the card takes the height its texts ask for.
    auto* column = new QVBoxLayout(&window_);
    column->addStretch(1);
  }
  // Takes things down from the user inwards: the dialogs and the card refer to the manager, so
  // they go before it, and the dispatcher is withdrawn last. A dialog is a window of its own even
  // when it has a parent, hence the search among the top-level widgets. Deleting the card also
  // removes it from the window's children, so the window does not delete it again.
  void TearDown() override {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<RadioWarningDialog*>(top)) delete top;
    delete card_;
    radio_.reset();
    ui::set_dispatcher(nullptr);
  }

  RadioWidget* make_card() {
    card_ = new RadioWidget(&window_, *radio_);
    card_->setFixedWidth(280);  // the sidebar's room
    // Position 0 puts the card above the stretch, which takes up the spare height.
    static_cast<QVBoxLayout*>(window_.layout())->insertWidget(0, card_);
    window_.show();
    return card_;
  }
  // Looks for a visible dialog, so one that has been closed but not yet destroyed counts as gone.
  static RadioWarningDialog* dialog() {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* found = qobject_cast<RadioWarningDialog*>(top); found && found->isVisible()) return found;
    return nullptr;
  }
  // Matches the whole text of the button and gives null when none has it.
  static QPushButton* button(QWidget* window, const QString& text) {
    for (auto* b : window->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  // One turn of the card's refresh cycle.
  void refresh() { dispatcher_->advance(RadioWidget::REFRESH_MS); }
  // Changes what the server answers from now on. The manager learns of it at its next poll, so a
  // test has to wait before it expects the new song.
  void set_song(const std::string& song) {
    std::lock_guard lock(mutex_);
    song_ = song;
  }

  // Members are destroyed in reverse order, so the managers go before the server they call and the
  // temporary home they use.
  testing::TempDir home_;
  std::shared_ptr<testing::ManualDispatcher> dispatcher_ = std::make_shared<testing::ManualDispatcher>();
  testing::FakeHttpsServer server_;
  std::mutex mutex_;
  std::string song_ = "Pierwsza - Piosenka";
  std::shared_ptr<testing::FakePlayer::Log> log_ = std::make_shared<testing::FakePlayer::Log>();
  QWidget window_;
  // Declared before the host, which binds a reference to it.
  RadioManager* radio_pointer_ = nullptr;
  DialogHost host_{window_, radio_pointer_};
  std::unique_ptr<AdultApprovedManager> approvals_;
  std::unique_ptr<RadioManager> radio_;
  RadioWidget* card_ = nullptr;
};

TEST_F(RadioWidgetTest, TheArrowsWrapRoundTheStations) {
  // Starts from the last station in the list, so that one step forward has to wrap to the first.
  radio_->switch_station("station_2");
  RadioWidget* card = make_card();
  EXPECT_EQ(card->station_label()->text(), "Zorvex Radio Gamin");
  EXPECT_EQ(card->icon_label()->text(), "🎵");
  EXPECT_EQ(card->adult_badge(), nullptr);
  QTest::mouseClick(card->next_button(), Qt::LeftButton);
  EXPECT_EQ(radio_->get_current_station().slug, "station_1");
  EXPECT_EQ(card->station_label()->text(), "Jedynka");
  // Straight after the switch the loading text stands where the song will be.
  EXPECT_EQ(card->song_label()->text(), "Ładowanie...");
  QTest::mouseClick(card->previous_button(), Qt::LeftButton);
  EXPECT_EQ(radio_->get_current_station().slug, "station_2") << "back round the other way";
  EXPECT_EQ(card->station_label()->text(), "Zorvex Radio Gamin");
  // One step back from station_2 is station_x, whose adult flag holds the switch until the
  // question is answered.
  QTest::mouseClick(card->previous_button(), Qt::LeftButton);
  EXPECT_EQ(radio_->get_current_station().slug, "station_2") << "the flagged one waits for consent";
  ASSERT_TRUE(dialog());
  EXPECT_EQ(card->station_label()->text(), "Zorvex Radio Gamin") << "the old station while asked";
}

TEST_F(RadioWidgetTest, PlayShowsItsStateAndTheSliderSetsTheVolume) {
  RadioWidget* card = make_card();
  EXPECT_EQ(card->play_button()->text(), "▶");
  EXPECT_EQ(card->status_label()->text(), "Zatrzymane");
  EXPECT_EQ(card->volume_label()->text(), "100%");
  card->grab().save(testing::picture_file("radio_card_full_volume.png"));
  EXPECT_EQ(testing::clipped_texts(*card), QStringList()) << "the widest volume";
  QTest::mouseClick(card->play_button(), Qt::LeftButton);
  EXPECT_EQ(card->play_button()->text(), "⏸");
  EXPECT_EQ(card->status_label()->text(), "Odtwarzanie");
  EXPECT_EQ(card->icon_label()->text(), "📻🎵");
  // The label shows the slider's own 29 while the player is expected to get 28. That agrees with a
  // fraction cut to a whole number: in a double 0.29 * 100 is just under 29.
  card->volume_slider()->setValue(29);
  EXPECT_EQ(card->volume_label()->text(), "29%");
  {
    // The log is shared with the player, so it is read under its own lock.
    std::lock_guard lock(log_->mutex);
    EXPECT_EQ(log_->volumes.back(), 28);
  }
  card->grab().save(testing::picture_file("radio_card_playing.png"));
  EXPECT_TRUE(testing::clipped_texts(*card).isEmpty()) << testing::clipped_texts(*card).join("\n").toStdString();
  QTest::mouseClick(card->play_button(), Qt::LeftButton);
  EXPECT_EQ(card->play_button()->text(), "▶");
  EXPECT_EQ(card->icon_label()->text(), "📻");
}

TEST_F(RadioWidgetTest, ANewSongFlashesTheNoteForHalfASecond) {
  // The first song must be known before the card is made, so that the card starts with it and the
  // later change is the one that flashes.
  ASSERT_TRUE(testing::eventually([&] { return radio_->get_current_song() == "Pierwsza - Piosenka"; }));
  RadioWidget* card = make_card();
  EXPECT_EQ(card->song_label()->text(), "Pierwsza - Piosenka");
  set_song("Druga - Piosenka");
  ASSERT_TRUE(testing::eventually([&] { return radio_->get_current_song() == "Druga - Piosenka"; }));
  // The manager already has the new song, but the card takes it up at its own refresh, which comes
  // when the clock is moved.
  dispatcher_->advance(RadioWidget::FIRST_REFRESH_MS);
  EXPECT_EQ(card->song_label()->text(), "Druga - Piosenka");
  EXPECT_EQ(card->note_label()->text(), "🎵✨");
  // Tests the flash at its edge: still lit one millisecond before its time is up, gone on the
  // next.
  dispatcher_->advance(RadioWidget::NOTE_FLASH_MS - 1);
  EXPECT_EQ(card->note_label()->text(), "🎵✨");
  dispatcher_->advance(1);
  EXPECT_EQ(card->note_label()->text(), "🎵");

  set_song("Pixel Wanderers - Długa Podróż Przez Gwiazdozbiór Oriona");
  ASSERT_TRUE(testing::eventually([&] { return radio_->get_current_song().starts_with("Pixel"); }));
  refresh();
  // The label keeps the full text even though it draws a shortened one, so the text and the
  // elision are checked apart.
  EXPECT_EQ(card->song_label()->text(), "Pixel Wanderers - Długa Podróż Przez Gwiazdozbiór Oriona");
  EXPECT_TRUE(card->song_label()->elided());
  EXPECT_TRUE(testing::clipped_texts(*card).isEmpty()) << testing::clipped_texts(*card).join("\n").toStdString();
  // By this second turn the flash of the long title has run out, and the unchanged song must not
  // start another.
  refresh();
  EXPECT_EQ(card->note_label()->text(), "🎵") << "the same song flashes nothing";
}

TEST_F(RadioWidgetTest, AFlaggedStationAsksAndPlaysOnceAccepted) {
  // The second argument makes the switch go through without the question, so the card stands on a
  // flagged station that nobody has approved yet. Pressing play then has to ask.
  radio_->switch_station("station_x", true);
  RadioWidget* card = make_card();
  ASSERT_TRUE(card->adult_badge());
  EXPECT_EQ(card->adult_badge()->text(), "🔞");
  QTest::mouseClick(card->play_button(), Qt::LeftButton);
  RadioWarningDialog* asked = dialog();
  ASSERT_TRUE(asked);
  EXPECT_EQ(card->play_button()->text(), "▶");
  EXPECT_EQ(card->status_label()->text(), "Zatrzymane");
  EXPECT_EQ(asked->windowTitle(), "⚠️ Ostrzeżenie - treści dla dorosłych");
  EXPECT_EQ(asked->width(), RadioWarningDialog::WIDTH);
  // Centred over the window, give or take the frame the platform draws round the dialog.
  const QPoint wanted(window_.x() + window_.width() / 2 - 275, window_.y() + window_.height() / 2 - 200);
  // The Manhattan length adds the offsets on both axes: 2 across and 2 down still pass, 3 and 2 do
  // not.
  EXPECT_LE((asked->pos() - wanted).manhattanLength(), 4) << ::testing::PrintToString(asked->pos());
  // The mild warning needs no consent by itself, yet it has to be listed beside the adult one that
  // raised the question.
  bool warned = false, mild = false;
  for (auto* label : asked->findChildren<QLabel*>()) {
    warned = warned || label->text() == "🔞 Treści dla dorosłych";
    mild = mild || label->text() == "🤬 Lekkie wulgaryzmy";
  }
  EXPECT_TRUE(warned && mild);
  asked->grab().save(testing::picture_file("radio_warning_dialog.png"));
  EXPECT_TRUE(testing::clipped_texts(*asked).isEmpty()) << testing::clipped_texts(*asked).join("\n").toStdString();

  // One click on accept both records the approval and starts the playback that was held back.
  QTest::mouseClick(button(asked, RadioWarningDialog::ACCEPT_TEXT), Qt::LeftButton);
  EXPECT_TRUE(radio_->is_playing());
  EXPECT_TRUE(approvals_->is_approved("station_x"));
  // The click landed on the dialog and not on the card, so the card gets a refresh turn before its
  // texts are read.
  refresh();
  EXPECT_EQ(card->play_button()->text(), "⏸");
  EXPECT_EQ(card->status_label()->text(), "Odtwarzanie");
}

TEST_F(RadioWidgetTest, CancellingOrClosingTheQuestionChangesNothing) {
  RadioWidget* card = make_card();
  // The second round runs on what the first left behind: it needs station_1 still current and
  // station_x still not approved, or no question would come up.
  for (const bool by_frame : {false, true}) {
    SCOPED_TRACE(by_frame ? "closed by its frame" : "cancelled");
    QTest::mouseClick(card->next_button(), Qt::LeftButton);  // station_1 -> station_x
    RadioWarningDialog* asked = dialog();
    ASSERT_TRUE(asked);
    if (by_frame)
      asked->close();
    else
      QTest::mouseClick(button(asked, RadioWarningDialog::CANCEL_TEXT), Qt::LeftButton);
    // Lets events posted by the closing run before the dialog is looked for.
    QApplication::processEvents();
    EXPECT_FALSE(dialog());
    EXPECT_EQ(radio_->get_current_station().slug, "station_1");
    EXPECT_FALSE(radio_->is_playing());
    EXPECT_FALSE(approvals_->is_approved("station_x"));
  }
}

TEST_F(RadioWidgetTest, AStreamThatGivesUpReturnsTheCardToStoppedWithWhy) {
  RadioWidget* card = make_card();
  QTest::mouseClick(card->play_button(), Qt::LeftButton);
  // Stands in for the player reporting that the stream has failed; the card shows it at its next
  // refresh.
  testing::report(*log_, RadioPlayer::State::Error);
  refresh();
  EXPECT_EQ(card->play_button()->text(), "▶");
  EXPECT_EQ(card->status_label()->text(), "⚠️ Nie można odtworzyć stacji Jedynka");
  EXPECT_TRUE(testing::clipped_texts(*card).isEmpty()) << testing::clipped_texts(*card).join("\n").toStdString();
  // Playing again after the failure has to replace the warning with the ordinary status.
  QTest::mouseClick(card->play_button(), Qt::LeftButton);
  EXPECT_EQ(card->status_label()->text(), "Odtwarzanie");
}

}  // namespace
}  // namespace zorvex
