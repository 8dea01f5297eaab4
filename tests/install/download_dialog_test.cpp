/*
 * Drives the download dialog together with a real download manager against a local HTTPS server.
 * Time and the user interface thread are simulated: the dialog's delayed steps run when a test
 * advances the dispatcher, and whatever the manager's worker posts runs when the test pumps it. A
 * test first calls serve(), which creates the manager, then opens a dialog and watches its
 * widgets, the files on disk and the recorded callbacks. Holding the server's body keeps a
 * transfer in progress for as long as a test needs.
 */
#include "install/download_dialog.h"

#include "core/digest.h"
#include "install/archive_server.h"
#include "install/zip_fixture.h"
#include "support/eventually.h"
#include "support/text_fit_check.h"
#include "support/manual_clock.h"
#include "support/manual_dispatcher.h"
#include "support/temp_dir.h"
#include "ui/run_posts.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_label.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zorvex::ui {
namespace {

using namespace std::chrono_literals;
using testing::ArchiveServer;

class DownloadDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Lets the client verify the certificate that the fake server presents.
    net::set_ca_bundle(testing::FakeHttpsServer::ca_file());
    set_dispatcher(dispatcher_);
    // Message boxes are recorded and answered at once; a real one would block the test waiting for
    // a click.
    set_dialog_runner([this](const DialogRequest& request) {
      dialogs_.push_back(request.title + ": " + request.text);
      return DialogAnswer{true, {}};
    });
  }
  void TearDown() override {
    // The dialogs hold a reference to the manager, so they go first. A dialog that has deleted
    // itself left a null QPointer, and deleting null does nothing. The manager is then destroyed
    // while the dispatcher is still set, as its worker may post until it ends.
    for (const QPointer<DownloadDialog>& dialog : opened_) delete dialog.data();
    manager_.reset();
    set_dialog_runner({});
    set_dispatcher(nullptr);
  }

  // Call this once and before open(), which needs the server's address and the manager. With hold
  // set, the body stops after its first piece until the test releases it.
  void serve(bool hold) {
    ArchiveServer::Archive archive{archive_};
    archive.hold = hold;
    server_.add("g1.zip", archive);
    server_.start();
    DownloadManager::Options options{paths_, server_.origin(), &clock_};
    // A short period lets a queued download start quickly and makes a wait of 50 ms cover several
    // passes of the queue.
    options.processor_period = 5ms;
    manager_ = std::make_unique<DownloadManager>(options);
  }

  // Each call makes a new dialog for the same game "g1". The record carries the real MD5 of the
  // archive, so a full download passes verification.
  DownloadDialog* open(const std::string& name = "Gra g1") {
    auto* dialog = new DownloadDialog(
        nullptr,
        std::make_shared<const GameRecord>(
            GameRecord::normalised({{"id", "g1"},
                                    {"name", name},
                                    {"downloadUrl", server_.url("g1.zip")},
                                    {"md5", md5_hex(archive_)}})),
        [this](bool success, const std::string& message) {
          completions_.emplace_back(success, message);
        },
        *manager_);
    dialog->set_on_ended_unseen([this] { ++ended_unseen_; });
    opened_.push_back(dialog);
    return dialog;
  }

  // Runs the work posted to the dispatcher while it waits for the condition. Plain waiting would
  // not do: the posts that make the condition true would stay in the queue.
  template <typename Predicate>
  bool run_until(Predicate done) {
    return testing::run_posts_until(*dispatcher_, done);
  }

  // Opens the dialog and lets it start; answers once the transfer has begun.
  QPointer<DownloadDialog> open_while_transferring() {
    QPointer<DownloadDialog> dialog = open();
    dispatcher_->advance(DownloadDialog::START_DELAY_MS);
    // The archive file appears once the answer's head has arrived, which shows that the transfer
    // is under way but not that any bytes are on the disk.
    EXPECT_TRUE(run_until([&] { return std::filesystem::exists(archive_file()); }));
    return dialog;
  }

  // Objects marked with deleteLater() go only when the event loop gets to them, and the tests do
  // not run one throughout. Delivering those events by hand lets a QPointer be checked for null
  // straight away.
  static void run_deferred_deletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::filesystem::path archive_file() const { return paths_.downloads_dir / "g1.zip"; }

  testing::TempDir home_;
  Paths paths_ = Paths::under(home_.path());
  // The manager gets a pointer to this clock, so it is declared before manager_ and outlives it.
  testing::ManualClock clock_;
  std::shared_ptr<testing::ManualDispatcher> dispatcher_ =
      std::make_shared<testing::ManualDispatcher>();
  // Larger than the first piece that a held server sends.
  std::string archive_ = testing::zip_bytes(
      {{"game.exe", "MZ" + testing::incompressible(200 * 1024), S_IFREG | 0755}});
  ArchiveServer server_;
  std::unique_ptr<DownloadManager> manager_;
  // QPointer turns null when a dialog deletes itself, which is how the tests see that a window has
  // gone and how TearDown avoids deleting it twice.
  std::vector<QPointer<DownloadDialog>> opened_;
  std::vector<QString> dialogs_;
  std::vector<std::pair<bool, std::string>> completions_;
  // Counts the calls that replace a completion when the dialog is no longer there to show one.
  int ended_unseen_ = 0;
};

TEST_F(DownloadDialogTest, StartsAfterAMomentAndEndsWithTheInstalledGame) {
  serve(false);
  QPointer<DownloadDialog> dialog = open();
  EXPECT_EQ(dialog->windowTitle(), "Pobieranie: Gra g1");
  EXPECT_EQ(dialog->size(), QSize(500, 500));
  EXPECT_TRUE(dialog->isModal());
  QStringList labels;
  for (const QLabel* label : dialog->findChildren<QLabel*>()) labels << label->text();
  EXPECT_EQ(labels, (QStringList{"🡻", "Gra g1", "Przygotowywanie...", "0%"}));
  EXPECT_EQ(dialog->bar()->value(), 0);
  EXPECT_EQ(dialog->button()->text(), "Anuluj");

  // One millisecond short of the delay nothing may be queued yet; the next millisecond starts the
  // download.
  dispatcher_->advance(DownloadDialog::START_DELAY_MS - 1);
  EXPECT_EQ(manager_->get_queue_status().queued + manager_->get_queue_status().active, 0u);
  dispatcher_->advance(1);
  ASSERT_TRUE(run_until([&] { return !completions_.empty(); }));

  const std::string folder = (paths_.games_dir / "g1").string();
  // On success the message of the completion is the install folder, not a text for the user.
  EXPECT_EQ(completions_, (std::vector<std::pair<bool, std::string>>{{true, folder}}));
  EXPECT_EQ(dialog->status()->text(), "✅ Zakończone!");
  EXPECT_EQ(dialog->status()->label_style().text_color, COLORS["success"]);
  EXPECT_EQ(dialog->bar()->value(), 100);
  EXPECT_EQ(dialog->button()->text(), "Zamknij");
  EXPECT_EQ(dialog->button()->button_style().fill, COLORS["success"]);

  // The manager closes the window 2 s after the installation: its worker posts the close right
  // after the completion, which may already have been shown.
  ASSERT_TRUE(dispatcher_->wait_for_pending(1));
  dispatcher_->advance(DownloadManager::WIDGET_CLOSE_DELAY_MS);
  run_deferred_deletes();
  EXPECT_TRUE(dialog.isNull());
}

TEST_F(DownloadDialogTest, ShowsProgressAndAnUnknownTotalThenAFailure) {
  serve(false);
  DownloadDialog* dialog = open();  // not started: the start waits for the dispatcher
  // The display methods are called directly, so no download runs behind them.
  dialog->show_progress(42, "42% • 3.5 MB/s • ETA: 10s");
  EXPECT_EQ(dialog->bar()->maximum(), 100);
  EXPECT_EQ(dialog->bar()->value(), 42);
  EXPECT_EQ(dialog->percentage()->text(), "42%");
  EXPECT_EQ(dialog->status()->text(), "42% • 3.5 MB/s • ETA: 10s");

  // A negative value means that the total is unknown. Qt shows a bar whose maximum is 0 as busy,
  // and the percentage is left empty because there is none to give.
  dialog->show_progress(-1, "Pobrano 120 MB");
  EXPECT_EQ(dialog->bar()->maximum(), 0) << "a busy bar while the total is unknown";
  EXPECT_EQ(dialog->percentage()->text(), "");
  EXPECT_EQ(dialog->status()->text(), "Pobrano 120 MB");

  // A known value has to bring back the maximum of 100, or the bar would stay busy for the rest of
  // the installation.
  dialog->show_progress(95, "Rozpakowywanie...");
  EXPECT_EQ(dialog->bar()->maximum(), 100);
  EXPECT_EQ(dialog->percentage()->text(), "95%");

  dialog->show_completion(false, "Błąd weryfikacji pliku");
  EXPECT_EQ(dialog->status()->text(), "❌ Błąd: Błąd weryfikacji pliku");
  EXPECT_EQ(dialog->status()->label_style().text_color, COLORS["danger"]);
  // The owner gets the bare message; the "❌ Błąd: " prefix belongs to the label alone.
  EXPECT_EQ(completions_,
            (std::vector<std::pair<bool, std::string>>{{false, "Błąd weryfikacji pliku"}}));
  // After the end the same button closes the window instead of cancelling.
  QTest::mouseClick(dialog->button(), Qt::LeftButton);
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(DownloadDialogTest, ASecondDialogForTheSameGameShowsTheRefusalAndCloses) {
  // The held body keeps the first download unfinished, so the second is refused rather than
  // started after it.
  serve(true);
  open();
  QPointer<DownloadDialog> second = open();
  dispatcher_->advance(DownloadDialog::START_DELAY_MS);
  ASSERT_EQ(dialogs_.size(), 1u);
  // Both starts come due in the same advance. Which refusal appears depends on whether the
  // manager's queue thread has already picked up the first job.
  EXPECT_TRUE(dialogs_[0] == "Błąd: Gra jest już w kolejce" ||
              dialogs_[0] == "Błąd: Gra jest już pobierana")
      << dialogs_[0].toStdString();
  run_deferred_deletes();
  EXPECT_TRUE(second.isNull());
}

TEST_F(DownloadDialogTest, CancelStopsTheDownloadAndRemovesItsFiles) {
  serve(true);
  QPointer<DownloadDialog> dialog = open_while_transferring();
  int cancelled = 0;
  QObject::connect(dialog, &DownloadDialog::cancelled, [&] { ++cancelled; });

  QTest::mouseClick(dialog->button(), Qt::LeftButton);
  EXPECT_EQ(dialog->status()->text(), "Anulowanie...");
  EXPECT_EQ(dialog->status()->label_style().text_color, COLORS["warning"]);
  EXPECT_FALSE(dialog->button()->isEnabled());
  // The manager forgets the job at the click, although the files are removed later by the worker.
  EXPECT_FALSE(manager_->get_download_status("g1"));

  ASSERT_TRUE(run_until([&] { return !std::filesystem::exists(paths_.games_dir / "g1"); }));
  EXPECT_FALSE(std::filesystem::exists(archive_file()));
  dispatcher_->advance(DownloadDialog::CLOSE_AFTER_CANCEL_MS);
  // The close may still be waiting as a post and the deletion as a Qt event, so each pass handles
  // both before it looks at the pointer.
  ASSERT_TRUE(run_until([&] {
    run_deferred_deletes();
    return dialog.isNull();
  }));
  EXPECT_EQ(cancelled, 1);  // said once, when the dialog closed
  // Destroying the manager ends its worker. Whatever the worker posted before that is run next, so
  // a late completion would be caught by the check below.
  manager_.reset();  // the worker ends without a completion
  dispatcher_->run_due();
  EXPECT_TRUE(completions_.empty());
  // A cancel chosen by the user is told through the cancelled signal, so the call for unseen
  // endings must not come on top of it.
  EXPECT_EQ(ended_unseen_, 0);
}

// "Anuluj" within the first moment, before the delayed start: nothing is queued, so nothing
// can install behind the user's back.
TEST_F(DownloadDialogTest, AnulujBeforeTheStartQueuesNothing) {
  serve(false);
  QPointer<DownloadDialog> dialog = open();
  QTest::mouseClick(dialog->button(), Qt::LeftButton);
  EXPECT_EQ(dialog->status()->text(), "Anulowanie...");
  // The delayed start was already scheduled when the button was clicked, and it now comes due. It
  // has to notice the cancel and queue nothing.
  dispatcher_->advance(DownloadDialog::START_DELAY_MS);
  const QueueStatus queue = manager_->get_queue_status();
  EXPECT_EQ(queue.queued + queue.active, 0u);

  dispatcher_->advance(DownloadDialog::CLOSE_AFTER_CANCEL_MS);
  ASSERT_TRUE(run_until([&] {
    run_deferred_deletes();
    return dialog.isNull();
  }));
  QTest::qWait(50);  // the queue processor passes several times
  EXPECT_FALSE(manager_->get_download_status("g1"));
  EXPECT_FALSE(std::filesystem::exists(paths_.games_dir / "g1" / "game.exe"));
  EXPECT_FALSE(std::filesystem::exists(archive_file()));
  EXPECT_TRUE(completions_.empty());
}

TEST_F(DownloadDialogTest, ClosingTheWindowLeavesTheDownloadRunning) {
  serve(true);
  QPointer<DownloadDialog> dialog = open_while_transferring();

  int cancelled = 0;
  QObject::connect(dialog, &DownloadDialog::cancelled, [&] { ++cancelled; });
  // Closing the window is not a cancel: no signal is sent and the transfer goes on without a
  // dialog.
  dialog->close();
  run_deferred_deletes();
  EXPECT_TRUE(dialog.isNull());
  EXPECT_EQ(cancelled, 0);
  server_.release("g1.zip");
  // The game file appears before the job is finished, so the test also waits until the manager no
  // longer knows the job. The post that tells the owner may come later still and is run
  // afterwards.
  ASSERT_TRUE(run_until([&] {
    return std::filesystem::exists(paths_.games_dir / "g1" / "game.exe") &&
           !manager_->get_download_status("g1");
  }));
  dispatcher_->run_due();
  EXPECT_TRUE(completions_.empty()) << "no completion once the window has gone";
  EXPECT_EQ(ended_unseen_, 1) << "the owner hears that the game's state has changed";
}

// A long name takes smaller type and then ends in "…", whole in the tooltip; a long failure
// wraps. Nothing is cut.
TEST_F(DownloadDialogTest, ALongNameAndALongFailureLeaveEveryTextWhole) {
  serve(true);
  const std::string name = "Kroniki Zapomnianego Królestwa: Edycja Kolekcjonerska";
  QPointer<DownloadDialog> dialog = open(name);
  // Elision and clipping depend on the final sizes, which a window has only once it is shown and
  // laid out.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  const auto* title = dialog->findChild<ElidedLabel*>();
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->elided());
  EXPECT_EQ(title->toolTip(), QString::fromStdString(name));
  EXPECT_EQ(testing::clipped_texts(*dialog), QStringList());
  // The failure replaces a short status text, so the same check is repeated on the changed layout.
  dialog->show_completion(false, "Pobieranie nie powiodło się po 5 próbach: Nie można połączyć się z "
                                 "serwerem (przekroczono czas oczekiwania)");
  EXPECT_EQ(testing::clipped_texts(*dialog), QStringList());
}

// "⏸ Wstrzymaj" keeps the partial archive; a dialog opened later for the game shows it paused and
// waits for "▶ Wznów", which finishes the installation. The owner hears of the pause once the
// dialog closes.
TEST_F(DownloadDialogTest, APausedDownloadWaitsInItsDialogUntilResumed) {
  serve(true);
  QPointer<DownloadDialog> dialog = open_while_transferring();
  EXPECT_EQ(dialog->pause_button()->text(), "⏸ Wstrzymaj");
  // The server's first piece has arrived (the archive exists as soon as the answer's head has).
  ASSERT_TRUE(run_until([&] { return dialog->bar()->value() > 0; }));
  // Remembered before the pause, because the bar must keep showing the bytes received even if the
  // file on disk is still behind them.
  const int reported = dialog->bar()->value();
  QTest::mouseClick(dialog->pause_button(), Qt::LeftButton);
  EXPECT_TRUE(dialog->status()->text().startsWith("⏸ Wstrzymano (pobrano ")) << dialog->status()->text();
  EXPECT_EQ(dialog->bar()->value(), reported) << "what had arrived, not yet all on the disk";
  EXPECT_EQ(dialog->status()->label_style().text_color, COLORS["warning"]);
  EXPECT_EQ(dialog->pause_button()->text(), "▶ Wznów");
  EXPECT_TRUE(manager_->is_paused("g1"));
  // The stopped transfer writes what had arrived as it ends.
  EXPECT_TRUE(testing::eventually([&] { return std::filesystem::file_size(archive_file()) > 0; }));
  dialog->close();
  run_deferred_deletes();
  EXPECT_EQ(ended_unseen_, 1) << "the owner shows the game paused";

  // From here the server would send the whole body, so a download that does not move is held back
  // by the pause and not by the server.
  server_.release("g1.zip");
  QPointer<DownloadDialog> again = open();
  // What was kept shows before the dialog's delayed start, without asking the server.
  const auto kept = static_cast<std::int64_t>(std::filesystem::file_size(archive_file()));
  // The share is rounded down: 65,536 bytes kept of 205,000 give 31. It must be above 0, or the
  // checks that follow would also pass for a bar that was never filled.
  const int percent = static_cast<int>(kept * 100 / static_cast<std::int64_t>(archive_.size()));
  ASSERT_GT(percent, 0);
  EXPECT_EQ(again->bar()->value(), percent);
  EXPECT_EQ(again->percentage()->text(), QString("%1%").arg(percent));
  EXPECT_EQ(again->pause_button()->text(), "▶ Wznów");
  // Megabytes are shown with one decimal, so 65,536 bytes read as 0.1 MB.
  EXPECT_EQ(again->status()->text(),
            QString("⏸ Wstrzymano (pobrano %1 MB)").arg(kept / BYTES_PER_MB, 0, 'f', 1));
  // The delayed start of a second dialog must leave a paused download alone, whereas for a new one
  // it queues the job.
  dispatcher_->advance(DownloadDialog::START_DELAY_MS);
  EXPECT_EQ(again->pause_button()->text(), "▶ Wznów");
  QTest::qWait(50);  // the queue processor passes several times
  EXPECT_FALSE(manager_->has_job("g1")) << "a paused download waits for the user";

  QTest::mouseClick(again->pause_button(), Qt::LeftButton);
  EXPECT_FALSE(manager_->is_paused("g1"));
  // Resuming must carry the download through to an installed game, with the completion going to
  // the second dialog, as the first is gone.
  ASSERT_TRUE(run_until([&] { return !completions_.empty(); }));
  EXPECT_TRUE(completions_.back().first) << completions_.back().second;
  EXPECT_EQ(again->status()->text(), "✅ Zakończone!");
  EXPECT_TRUE(again->pause_button()->isHidden());
  EXPECT_TRUE(std::filesystem::exists(paths_.games_dir / "g1" / "game.exe"));
}

}  // namespace
}  // namespace zorvex::ui
