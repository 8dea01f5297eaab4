/*
 * Runs the sound manager on SDL's mixer with a pack of silent MP3 files in a temporary home, and
 * with a local server that hands out the pack as a ZIP. Whether something was played is told by
 * counting the channels that finish, which the mixer reports from its own thread. Making a manager
 * and opening its device are separate steps, and several tests look at what happens between them.
 * Downloads are waited for by running the manual dispatcher until the manager says that it is
 * done.
 */
#include "media/sound_manager.h"

#include "content/sound_pack.h"
#include "install/archive_server.h"
#include "install/zip_fixture.h"
#include "media/sound_files.h"
#include "net/http_client.h"
#include "support/console_capture.h"
#include "support/eventually.h"
#include "support/manual_dispatcher.h"
#include "support/temp_dir.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <atomic>

#include <csignal>
#include <cstdlib>
#include <optional>

#include <sys/stat.h>

namespace zorvex {
namespace {

using testing::ArchiveServer;
using testing::ConsoleCapture;
using testing::eventually;
using testing::TempDir;

// Channels that finished playing, counted on the mixer's own thread.
std::atomic<int> finished_sounds{0};
// SDL takes a plain function here, hence the global counter. It is not reset between tests, so
// they compare it with a value read beforehand.
void on_channel_finished(int) { ++finished_sounds; }

// Builds the whole pack in memory, one regular file for each known sound, so that it unpacks to a
// complete set.
std::string pack_bytes() {
  std::vector<testing::ZipEntry> entries;
  for (const SoundFile& sound : SOUND_FILES)
    entries.push_back({std::string(sound.file), devserver::silent_mp3(4), S_IFREG | 0644});
  return testing::zip_bytes(entries);
}

// Naming a file in except leaves it out, which makes the pack incomplete and the manager fetch it
// again.
void write_pack_files(const std::filesystem::path& dir, std::string_view except = {}) {
  std::filesystem::create_directories(dir);
  for (const SoundFile& sound : SOUND_FILES)
    if (sound.file != except) testing::write_file(dir / sound.file, devserver::silent_mp3(4));
}

class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::set_dispatcher(dispatcher_);
    net::set_ca_bundle(testing::FakeHttpsServer::ca_file());
  }
  void TearDown() override { ui::set_dispatcher(nullptr); }

  std::unique_ptr<SoundManager> make(const std::string& url) {
    auto sounds = std::make_unique<SoundManager>(SoundManager::Options{home_.path(), url});
    sounds->open();
    // A fatal ASSERT cannot be used in a function that returns a value, so a failure is recorded
    // here and the test goes on.
    EXPECT_TRUE(sounds->mixer_open());
    Mix_ChannelFinished(on_channel_finished);
    return sounds;
  }

  // Runs the dispatcher while waiting, so that work posted to it is carried out on the test's
  // thread.
  bool wait_for_download(SoundManager& sounds) {
    return dispatcher_->run_until([&] { return !sounds.is_downloading(); });
  }

  // Plays `action` and tells whether a sound started: one that did finishes a channel soon, one
  // that did not leaves every channel idle.
  static bool plays(SoundManager& sounds, std::string_view action) {
    // Waits for silence first, or the end of an earlier sound would be counted as this one.
    EXPECT_TRUE(eventually([] { return Mix_Playing(-1) == 0; }));
    const int before = finished_sounds;
    sounds.play(action);
    // An idle mixer alone does not prove silence: a short sound may have started and finished
    // before this line, and then the counter has moved.
    if (Mix_Playing(-1) == 0 && finished_sounds == before) return false;
    return eventually([&] { return finished_sounds > before; });
  }

  std::shared_ptr<testing::ManualDispatcher> dispatcher_ = std::make_shared<testing::ManualDispatcher>();
  TempDir home_;
  // Left unstarted by SetUp, so that a test can add its archives first.
  ArchiveServer server_;
};

TEST_F(SoundManagerTest, APresentPackIsNotFetchedAndPlaysItsActionsOnly) {
  write_pack_files(home_ / "effects");
  server_.add("pack.zip", {pack_bytes()});
  server_.start();
  ConsoleCapture console;
  auto sounds = make(server_.url("pack.zip"));

  EXPECT_TRUE(console.contains("✅ Efekty dźwiękowe już są pobrane"));
  EXPECT_TRUE(console.contains("🔊 Załadowano 9 efektów dźwiękowych"));
  EXPECT_TRUE(server_.requests().empty());
  // This tells of a download made by this manager, not of a pack that was there already.
  EXPECT_FALSE(sounds->is_download_complete());
  EXPECT_TRUE(plays(*sounds, "click"));
  EXPECT_TRUE(plays(*sounds, "notification"));
  EXPECT_FALSE(plays(*sounds, "nieznana_akcja"));
}

TEST_F(SoundManagerTest, TheDeviceOpensWhenAskedWithItsLinesInTheirPlaceAndWhatWasAskedMeanwhilePlays) {
  write_pack_files(home_ / "effects");
  server_.start();
  ConsoleCapture console;
  SoundManager sounds({home_.path(), server_.url("pack.zip")});
  // A line printed between making the manager and opening it is held back, so that the sound lines
  // still come out ahead of it.
  console::line("po dźwiękach");
  EXPECT_FALSE(sounds.is_open());
  EXPECT_FALSE(console.contains("po dźwiękach")) << "held until the sounds' lines are in";
  const int before = finished_sounds;
  Mix_ChannelFinished(on_channel_finished);
  sounds.play("click");
  // Asking for the same action twice before the device opens must give one sound, and the unknown
  // action below none.
  sounds.play("click");
  sounds.play("nieznana_akcja");

  sounds.open();
  EXPECT_EQ(console.lines(),
            (std::vector<std::string>{"🔊 System dźwiękowy zainicjalizowany",
                                      "✅ Efekty dźwiękowe już są pobrane",
                                      "🔊 Załadowano 9 efektów dźwiękowych", "po dźwiękach"}));
  EXPECT_TRUE(eventually([&] { return finished_sounds == before + 1; }));
  // The wait above ends at the first finished sound. Waiting for silence as well gives a second
  // one the time to show up in the count.
  EXPECT_TRUE(eventually([] { return Mix_Playing(-1) == 0; }));
  EXPECT_EQ(finished_sounds, before + 1) << "one click for the two asked";

  // Switched off before the device opened: what was asked meanwhile stays silent.
  SoundManager quiet({home_.path(), server_.url("pack.zip")});
  quiet.play("hover");
  quiet.disable();
  quiet.open();
  EXPECT_FALSE(plays(quiet, "click"));
  EXPECT_EQ(finished_sounds, before + 1);
}

TEST_F(SoundManagerTest, DownloadOutcomes) {
  // One row for each outcome. The listed lines must be among those printed; others may appear too.
  struct Case {
    const char* what;
    std::optional<std::string> body;  // nothing: the server does not know the address
    bool send_length;
    bool unpacked;
    std::vector<std::string> lines;
    bool progress_shown;
  };
  // A percentage needs the total length, so the pack sent without one shows no progress. The page
  // of 20000 '<' characters arrives in full, reaches 100% and is refused when it is to be
  // unpacked. With no body nothing is added to the server, which then answers 404.
  const std::vector<Case> cases = {
      {"a pack with its length", pack_bytes(), true, true,
       {"   📥 Pobieranie dźwięków z serwera...", "   📦 Rozpakowywanie dźwięków...",
        "✅ Efekty dźwiękowe zostały pomyślnie pobrane i zainstalowane.",
        "🔊 Załadowano 9 efektów dźwiękowych"},
       true},
      {"a pack without its length", pack_bytes(), false, true,
       {"✅ Efekty dźwiękowe zostały pomyślnie pobrane i zainstalowane."}, false},
      {"a page that is no archive", std::string(20000, '<'), true, false,
       {"⚠️ Błąd: Pobrany plik nie jest prawidłowym archiwum ZIP"}, true},
      {"an unknown address", std::nullopt, true, false,
       {"⚠️ Błąd pobierania dźwięków (brak internetu?): HTTP 404"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has its own home and server, so files left by one cannot decide the next.
    TempDir home;
    // One file gone is the whole pack fetched again.
    write_pack_files(home / "effects", "warning.mp3");
    ArchiveServer server;
    // The length is a property of the archive entry, so it is set before the entry is handed to
    // the server.
    if (c.body) {
      ArchiveServer::Archive archive{*c.body};
      archive.send_length = c.send_length;
      server.add("pack.zip", archive);
    }
    server.start();
    ConsoleCapture console;
    SoundManager sounds({home.path(), server.url("pack.zip")});
    sounds.open();
    Mix_ChannelFinished(on_channel_finished);
    EXPECT_TRUE(console.contains("🔊 Inicjalizacja: Pobieranie efektów dźwiękowych..."));
    ASSERT_TRUE(wait_for_download(sounds));

    for (const std::string& line : c.lines) EXPECT_TRUE(console.contains(line)) << console.joined();
    EXPECT_EQ(console.contains("Postęp: 100.0%"), c.progress_shown) << console.joined();
    EXPECT_EQ(sounds.is_download_complete(), c.unpacked);
    EXPECT_EQ(sound_files_present(home / "effects"), c.unpacked);
    // After a failure the temporary file stays for a look; the next start tries again.
    EXPECT_EQ(std::filesystem::exists(home / "temp_sounds.zip"), c.body && !c.unpacked);
    // The sound asked for is the one left out at the start, so it can come from nothing but the
    // downloaded pack.
    EXPECT_EQ(plays(sounds, "warning"), c.unpacked);
  }
}

TEST_F(SoundManagerTest, StaysSilentWhileThePackDownloadsAndPlaysOnceDecoded) {
  write_pack_files(home_ / "effects", "hover.mp3");
  ArchiveServer::Archive archive{pack_bytes()};
  // The server holds the answer back until release is called, so the state during the download can
  // be checked without racing it.
  archive.hold = true;
  server_.add("pack.zip", archive);
  server_.start();
  auto sounds = make(server_.url("pack.zip"));

  ASSERT_TRUE(sounds->is_downloading());
  // The click file is on disk, but an incomplete pack stays silent as a whole until the new one
  // has arrived.
  EXPECT_FALSE(plays(*sounds, "click"));
  server_.release("pack.zip");
  ASSERT_TRUE(wait_for_download(*sounds));
  EXPECT_TRUE(plays(*sounds, "hover"));
}

TEST_F(SoundManagerTest, SwitchingOffSilencesAndSwitchingOnClicks) {
  write_pack_files(home_ / "effects");
  server_.start();
  ConsoleCapture console;
  auto sounds = make(server_.url("pack.zip"));

  EXPECT_TRUE(eventually([] { return Mix_Playing(-1) == 0; }));
  const int before = finished_sounds;
  // The result of toggle is the new state, so false means that the sounds are now off.
  EXPECT_FALSE(sounds->toggle());
  EXPECT_EQ(Mix_Playing(-1), 0);
  EXPECT_FALSE(plays(*sounds, "click"));
  EXPECT_TRUE(console.contains("🔊 Dźwięki wyłączone"));
  EXPECT_EQ(finished_sounds, before);

  EXPECT_TRUE(sounds->toggle());
  EXPECT_TRUE(console.contains("🔊 Dźwięki włączone"));
  // Switching on plays a click by itself, as a sign that sound is back, which accounts for the one
  // extra finish.
  EXPECT_TRUE(eventually([&] { return finished_sounds == before + 1; }));

  sounds->disable();
  EXPECT_FALSE(sounds->get_status());
  EXPECT_FALSE(plays(*sounds, "hover"));
  sounds->enable();
  EXPECT_TRUE(sounds->get_status());
  // This line starts with 🔇 and the one from toggle with 🔊, so the earlier switch cannot satisfy
  // this check.
  EXPECT_TRUE(console.contains("🔇 Dźwięki wyłączone"));
}

TEST_F(SoundManagerTest, RedownloadFetchesThePackAfresh) {
  write_pack_files(home_ / "effects");
  // A file that is not part of the pack shows that the folder is cleared and not just written
  // over.
  testing::write_file(home_ / "effects" / "stale.txt", "old");
  server_.add("pack.zip", {pack_bytes()});
  server_.start();
  ConsoleCapture console;
  auto sounds = make(server_.url("pack.zip"));

  sounds->redownload_sounds();
  EXPECT_TRUE(console.contains("🔄 Ponowne pobieranie dźwięków..."));
  EXPECT_FALSE(std::filesystem::exists(home_ / "effects" / "stale.txt"));
  // The old files are gone as soon as the call returns, and nothing plays until the new pack has
  // been taken up.
  EXPECT_FALSE(plays(*sounds, "click"));
  ASSERT_TRUE(wait_for_download(*sounds));
  // The pack was complete at the start, so the single request is the one that was asked for.
  EXPECT_EQ(server_.requests("GET", "/files/pack.zip").size(), 1u);
  EXPECT_TRUE(sounds->is_download_complete());
  EXPECT_TRUE(plays(*sounds, "click"));
}

// Sets an environment variable while it lives.
class ScopedEnv {
 public:
  // Keeps the pointer to the name without copying it, so the name has to outlive the object;
  // string literals do.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied because the pointer from getenv may stop being valid once setenv has
    // run.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  // A variable that was not set before is removed again and not left empty, since programs can
  // tell the two apart.
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
  // A copy would restore the variable a second time, at the wrong moment.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// SDL's disk driver starts like a real one and fails to open when its file cannot be made: a
// machine whose sound system is there but has no device.
TEST_F(SoundManagerTest, WithoutADeviceItStaysSilentAndLeavesTheSoundSystemReadyForTheNext) {
  write_pack_files(home_ / "effects");
  server_.start();
  // The folder "brak" is never made, so the file inside it cannot be created and opening the
  // device fails.
  const ScopedEnv no_file("SDL_DISKAUDIOFILE", (home_ / "brak" / "audio.raw").string());
  {
    // Lives for this block alone: the manager made after it gets the driver the test run started
    // with.
    const ScopedEnv disk("SDL_AUDIODRIVER", "disk");
    ConsoleCapture console;
    SoundManager silent({home_.path(), server_.url("pack.zip")});
    silent.open();
    EXPECT_FALSE(silent.mixer_open());
    EXPECT_TRUE(console.contains("⚠️ Nie można zainicjalizować systemu dźwiękowego: "))
        << console.joined();
    EXPECT_FALSE(console.contains("🔊 Załadowano"));
    silent.play("click");
    // The switch keeps its state even with no device: off at the first toggle, on at the second.
    EXPECT_FALSE(silent.toggle());
    EXPECT_TRUE(silent.toggle());
  }
  // The failed start left nothing behind: the next manager starts SDL's sound afresh and opens
  // the device it finds now.
  auto sounds = make(server_.url("pack.zip"));
  EXPECT_TRUE(plays(*sounds, "click"));
}

TEST_F(SoundManagerTest, LeavesTheProcessSignalsAlone) {
  write_pack_files(home_ / "effects");
  server_.start();
  // With no new action given, sigaction just reads the current one. SDL can put its own handlers
  // on SIGTERM and SIGINT when it starts, and then the launcher would no longer end on these
  // signals as it did before.
  struct sigaction before {};
  ::sigaction(SIGTERM, nullptr, &before);
  auto sounds = make(server_.url("pack.zip"));
  struct sigaction during {};
  ::sigaction(SIGTERM, nullptr, &during);
  EXPECT_EQ(during.sa_handler, before.sa_handler);
  ::sigaction(SIGINT, nullptr, &during);
  // Compared with the default and not with an earlier reading, so the test run itself must not
  // have a SIGINT handler in place.
  EXPECT_EQ(during.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace zorvex
