/*
 * Runs SelfUpdater against a local HTTPS server and a temporary HOME, from the size check to the
 * start of the detached updater script. A check compares the launcher file's remote size with the
 * size stored in SYS-BIC.json; starting the updater fetches three scripts, verifies their
 * signatures and then stores the new size. The server's handler and the tests share the served
 * files and request counts under one mutex, and a condition variable can hold a size answer back.
 * State has to survive on disk, so many checks read it through a fresh SelfUpdater.
 */
#include "install/sys_bic_registry.h"
#include "support/console_capture.h"
#include "support/eventually.h"
#include "support/fake_https_server.h"
#include "support/file_text.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "support/test_signer.h"
#include "updates/self_updater.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace zorvex::testing {
namespace {

namespace fs = std::filesystem;

// How the updater location answers for the launcher file.
enum class SizeAnswer { content_length, range_only, range_star, not_found };

// A script the updater location serves: it writes what it was started with into HOME/started.txt.
std::string script_of(std::size_t size) {
  // The filler makes the script exactly `size` bytes: the first two lines take 34, the comment's
  // "# " and line break 3, so 200 gets 163 'x'. A size under 37 would wrap the unsigned
  // subtraction. The relative started.txt lands in HOME only if the script is started there.
  std::string script = "#!/bin/sh\necho \"$@\" > started.txt\n";
  script += "# " + std::string(size - script.size() - 3, 'x') + "\n";
  return script;
}

// HOME and the updater location serving the launcher file, updater.bat, warn.bat and
// update-killed.bat, each with its signature by a publisher key of the test's own.
class SelfUpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    net::set_ca_bundle(FakeHttpsServer::ca_file());
    // 600 bytes clear the 500-byte minimum of updater.bat, and 200 clear the 100 asked of
    // warn.bat.
    for (const char* name : {"updater.bat", "warn.bat", "update-killed.bat"})
      serve(name, script_of(std::string_view(name) == "updater.bat" ? 600 : 200));
    server.routes().Get(R"(/updater/([^/]+))", [this](const httplib::Request& req,
                                                      httplib::Response& res) {
      const std::string name = req.matches[1];
      // A unique_lock, since answer_size may have to wait and give the mutex up meanwhile. The
      // request is counted before that, so a test can see it arrive while its answer is held.
      std::unique_lock lock(mutex);
      ++requests[req.method + " " + name];
      if (name == "Zorvexlauncher.exe") return answer_size(req, res, lock);
      const auto it = files.find(name);
      if (it == files.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "application/octet-stream");
    });
    server.start();
  }
  void TearDown() override { net::set_ca_bundle({}); }

  void answer_size(const httplib::Request& req, httplib::Response& res,
                   std::unique_lock<std::mutex>& lock) {
    size_released.wait(lock, [this] { return !size_held; });
    const std::string size = std::to_string(launcher_size);
    const bool ranged = !req.ranges.empty();
    // Noted first, then cleared: with ranges left in the request httplib would cut the body and
    // write the range headers itself, over the answer chosen here.
    const_cast<httplib::Request&>(req).ranges.clear();
    switch (size_answer) {
      case SizeAnswer::content_length:
        res.set_content(std::string(launcher_size, 'L'), "application/octet-stream");
        return;
      case SizeAnswer::not_found:
        res.status = 404;
        return;
      case SizeAnswer::range_only:
      case SizeAnswer::range_star:
        // A ranged GET gets one byte and the total after the slash, such as "bytes 0-0/1000";
        // without a range the same setting goes on to an answer that gives no length.
        if (ranged) {
          res.status = 206;
          res.set_header("Content-Range",
                         "bytes 0-0/" + (size_answer == SizeAnswer::range_star ? "*" : size));
          res.set_content("L", "application/octet-stream");
          return;
        }
        // Sent in chunks: no Content-Length, for HEAD either.
        res.set_chunked_content_provider("application/octet-stream",
                                         [](std::size_t, httplib::DataSink& sink) {
                                           sink.done();
                                           return true;
                                         });
        return;
    }
  }

  // Body and signature change together, so a test that wants a bad signature overwrites the .sig
  // entry afterwards.
  void serve(const std::string& name, const std::string& body) {
    std::lock_guard lock(mutex);
    files[name] = body;
    files[name + ".sig"] = signer.sign_base64(body);
  }
  // The key is method and file name, such as "HEAD Zorvexlauncher.exe"; one never requested counts
  // 0.
  int count(const std::string& request) {
    std::lock_guard lock(mutex);
    return requests[request];
  }

  SelfUpdater::Options options() {
    return {.home = home.path(),
            .updater_url = server.origin() + "/updater",
            .publisher_public_key = signer.public_key_base64(),
            .launcher_executable = "/opt/zorvex/zorvex-launcher",
            .launcher_pid = 4242,
            .clock = &clock};
  }
  // A new object reads the size, so the value must have reached the disk.
  std::optional<std::uintmax_t> recorded() {
    return SelfUpdater(options())._read_stored_size();
  }

  TempDir home;
  ManualClock clock;
  TestSigner signer;
  FakeHttpsServer server;
  ConsoleCapture console;
  std::mutex mutex;
  std::condition_variable size_released;
  bool size_held = false;
  std::map<std::string, std::string> files;
  std::map<std::string, int> requests;
  SizeAnswer size_answer = SizeAnswer::content_length;
  std::size_t launcher_size = 1000;
};

TEST_F(SelfUpdaterTest, TheRemoteSizeComesFromContentLengthElseFromTheRangesTotal) {
  struct Case {
    SizeAnswer answer;
    std::optional<std::uintmax_t> size;
    int range_requests;
  };
  const std::vector<Case> cases = {
      {SizeAnswer::content_length, 1000, 0},
      {SizeAnswer::range_only, 1000, 1},
      {SizeAnswer::range_star, std::nullopt, 1},  // "*": the server does not know either
      {SizeAnswer::not_found, std::nullopt, 0},   // a failed HEAD does not fall back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    size_answer = c.answer;
    {
      std::lock_guard lock(mutex);
      requests.clear();
    }
    SelfUpdater updater(options());
    EXPECT_EQ(updater._get_remote_file_size(), c.size);
    EXPECT_EQ(count("HEAD Zorvexlauncher.exe"), 1);
    EXPECT_EQ(count("GET Zorvexlauncher.exe"), c.range_requests);
  }
}

TEST_F(SelfUpdaterTest, TheFirstCheckRecordsTheBaselineAndOnlyAStartedUpdaterRecordsANewSize) {
  // The registry's other keys are the download manager's and stay.
  ASSERT_TRUE(SysBicRegistry(home / "SYS-BIC.json")
                  .record_game({"g1", "Gra 1", "/g/g1", "1.0", 5, "t"}, "t")
                  .ok);
  SelfUpdater updater(options());
  EXPECT_FALSE(updater._check_and_prepare_update()) << "a first start offers nothing";
  EXPECT_TRUE(console.contains("🆕 Pierwsze uruchomienie"));
  EXPECT_EQ(recorded(), 1000u);
  const auto registry = SysBicRegistry(home / "SYS-BIC.json").read();
  EXPECT_TRUE(registry["games"].contains("g1"));
  EXPECT_EQ(registry["file_url"], server.origin() + "/updater/Zorvexlauncher.exe");

  EXPECT_FALSE(updater._check_and_prepare_update()) << "equal sizes";
  EXPECT_TRUE(console.contains("✅ Launcher aktualny"));

  // The check now offers the update but leaves 1000 stored. If it stored 1200 at once, the next
  // check would find equal sizes and a failed update would not be offered again.
  launcher_size = 1200;
  EXPECT_TRUE(updater._check_and_prepare_update());
  EXPECT_EQ(recorded(), 1000u) << "nothing has been updated yet";

  // An updater that cannot be had leaves the update offered.
  serve("updater.bat", script_of(600));
  {
    std::lock_guard lock(mutex);
    files["updater.bat.sig"] = signer.sign_base64("something else");
  }
  EXPECT_FALSE(updater._run_updater_process().started);
  EXPECT_EQ(recorded(), 1000u);
  EXPECT_TRUE(updater._check_and_prepare_update()) << "a failed update is offered again";

  serve("updater.bat", script_of(600));
  const SelfUpdater::Start start = updater._run_updater_process();
  ASSERT_TRUE(start.started) << start.error << console.joined();
  EXPECT_EQ(recorded(), 1200u);
  EXPECT_FALSE(updater._check_and_prepare_update());
}

TEST_F(SelfUpdaterTest, TheSignedUpdaterStartsDetachedWithTheLauncherToReplace) {
  SelfUpdater updater(options());
  const SelfUpdater::Start start = updater._run_updater_process();
  ASSERT_TRUE(start.started) << start.error << console.joined();
  ASSERT_TRUE(eventually([&] { return fs::exists(home / "started.txt"); }));
  // The shell creates started.txt before echo writes into it, so existence alone is not enough and
  // the text is awaited too.
  EXPECT_TRUE(eventually([&] {
    return read_file(home / "started.txt") == "/opt/zorvex/zorvex-launcher 4242\n";
  })) << read_file(home / "started.txt");
  for (const char* name : {"updater.bat", "warn.bat", "update-killed.bat"}) {
    EXPECT_TRUE(fs::exists(home / name)) << name;
    EXPECT_TRUE(fs::exists(home / (std::string(name) + ".sig"))) << name;
  }
  EXPECT_EQ(fs::status(home / "updater.bat").permissions() & fs::perms::all,
            fs::perms(0755));
  EXPECT_TRUE(console.contains("✅ Aktualizator uruchomiony w osobnym oknie"));
}

TEST_F(SelfUpdaterTest, AScriptWithABadSignatureNeverRuns) {
  struct Case {
    const char* name;
    bool stops;
  };
  // update-killed.bat is the one script the update can do without. Its place at the end matters:
  // the cases before it start nothing, so no detached script writes into HOME while the next case
  // empties it.
  for (const Case& c : {Case{"updater.bat", true}, Case{"warn.bat", true},
                        Case{"update-killed.bat", false}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home.path());
    fs::create_directories(home.path());
    for (const char* name : {"updater.bat", "warn.bat", "update-killed.bat"})
      serve(name, script_of(std::string_view(name) == "updater.bat" ? 600 : 200));
    {
      std::lock_guard lock(mutex);
      files[std::string(c.name) + ".sig"] = signer.sign_base64("not this script");
      requests.clear();
    }
    // A copy already there fails too: it is fetched once more before the update stops.
    std::ofstream(home / c.name) << script_of(600);
    // At 600 bytes the copy passes either minimum, so it is the signature that makes it be fetched
    // again.
    std::ofstream(home / (std::string(c.name) + ".sig")) << signer.sign_base64("nor this one");

    const SelfUpdater::Start start = SelfUpdater(options())._run_updater_process();
    EXPECT_EQ(start.started, !c.stops) << start.error;
    EXPECT_FALSE(fs::exists(home / c.name)) << "a failing script is deleted";
    EXPECT_TRUE(console.contains(std::string("❌ Podpis ") + c.name + " nieprawidłowy"));
    if (c.stops) {
      EXPECT_EQ(count(std::string("GET ") + c.name), 1) << "downloaded once more, then given up";
      EXPECT_FALSE(fs::exists(home / "started.txt")) << "nothing was started";
    } else {
      EXPECT_TRUE(eventually([&] { return fs::exists(home / "started.txt"); }));
    }
  }
}

TEST_F(SelfUpdaterTest, ScriptsShorterThanTheirMinimumAreDownloadedAgain) {
  struct Case {
    const char* name;
    std::size_t min_size;
    std::size_t present;
    int downloads;
  };
  const std::vector<Case> cases = {
      {"warn.bat", SelfUpdater::MIN_SCRIPT_SIZE, 99, 1},
      {"warn.bat", SelfUpdater::MIN_SCRIPT_SIZE, 100, 0},
      {"updater.bat", SelfUpdater::MIN_UPDATER_SIZE, 499, 1},
      {"updater.bat", SelfUpdater::MIN_UPDATER_SIZE, 500, 0},
  };
  SelfUpdater updater(options());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.present));
    // Unsigned filler is enough here, because _download_updater_file goes by the length and not
    // the signature. The pairs sit on both sides of each limit: 99 bytes are fetched again and 100
    // are kept.
    std::ofstream(home / c.name, std::ios::trunc) << std::string(c.present, 'x');
    {
      std::lock_guard lock(mutex);
      requests.clear();
    }
    EXPECT_TRUE(updater._download_updater_file(c.name, home / c.name,
                                               server.origin() + "/updater/" + c.name,
                                               c.min_size));
    EXPECT_EQ(count(std::string("GET ") + c.name), c.downloads);
    // The served scripts have 200 and 600 bytes, so the file's length shows whether it was
    // replaced.
    EXPECT_EQ(fs::file_size(home / c.name) == c.present, c.downloads == 0);
  }
}

TEST_F(SelfUpdaterTest, AFailingDownloadIsTriedThreeTimesTwoThenFourSecondsApart) {
  {
    std::lock_guard lock(mutex);
    files["warn.bat"] = "@echo off\n";  // under the minimum
  }
  SelfUpdater updater(options());
  EXPECT_FALSE(updater._download_updater_file("warn.bat", home / "warn.bat",
                                              server.origin() + "/updater/warn.bat",
                                              SelfUpdater::MIN_SCRIPT_SIZE));
  EXPECT_EQ(count("GET warn.bat"), 3);
  // The pause doubles from 2 to 4 seconds and none follows the third attempt. The waits are read
  // from the manual clock.
  EXPECT_EQ(clock.sleeps(), (std::vector<std::chrono::milliseconds>{std::chrono::seconds(2),
                                                                     std::chrono::seconds(4)}));
  EXPECT_TRUE(console.contains("   ⚠️ Plik za mały (10 B)"));
  EXPECT_FALSE(fs::exists(home / "warn.bat"));
}

TEST_F(SelfUpdaterTest, ACheckWhileAnotherRunsWaitsForThatOnesAnswer) {
  SelfUpdater updater(options());
  // With 900 stored and 1000 served both checks have to answer true, which makes answers_true
  // reach 2.
  ASSERT_TRUE(updater._save_file_size(900));
  {
    std::lock_guard lock(mutex);
    size_held = true;
  }
  std::atomic<int> answers_true = 0;
  std::thread first([&] { answers_true += updater._check_and_prepare_update(); });
  // The order is forced: the first check's HEAD is in and held before the second starts, and the
  // answer is released only once the second has said it is waiting. Otherwise the second could
  // come after the first had ended and send a HEAD of its own.
  ASSERT_TRUE(eventually([&] { return count("HEAD Zorvexlauncher.exe") == 1; }));
  std::thread second([&] { answers_true += updater._check_and_prepare_update(); });
  ASSERT_TRUE(eventually(
      [&] { return console.contains("🔍 Sprawdzanie już trwa - czekam na jego wynik"); }));
  {
    std::lock_guard lock(mutex);
    size_held = false;
  }
  size_released.notify_all();
  first.join();
  second.join();
  EXPECT_EQ(answers_true, 2);
  EXPECT_EQ(count("HEAD Zorvexlauncher.exe"), 1) << "the second check asked nothing of its own";
}

TEST_F(SelfUpdaterTest, TheStartUpFetchRefusesWhatIsNoScriptAndTheScheduleSurvivesTheProcess) {
  struct Case {
    std::string body;
    bool kept;
    const char* line;
  };
  // Each body gets a valid signature from serve, so the content is what refuses it. The HTML is
  // over 200 bytes and in capitals, so it is not refused for its length and the check does not
  // need lower case. The kept script has 150 bytes, under the 500 of MIN_UPDATER_SIZE.
  const std::vector<Case> cases = {
      {"", false, "❌ Pusty plik"},
      {"<HTML><body>" + std::string(200, 'x'), false, "❌ Serwer zwrócił HTML"},
      {"#!/bin/sh\n", false, "❌ Plik uszkodzony"},
      {script_of(150), true, "✅ updater.bat zapisany (150 bajtów)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A file already there would be taken as it is, and the served body would not be looked at.
    fs::remove(home / "updater.bat");
    serve("updater.bat", c.body);
    EXPECT_EQ(SelfUpdater(options()).ensure_updater(), c.kept);
    EXPECT_EQ(fs::exists(home / "updater.bat"), c.kept);
    EXPECT_TRUE(console.contains(c.line)) << console.joined();
  }
  EXPECT_TRUE(SelfUpdater(options()).ensure_updater());
  EXPECT_TRUE(console.contains("✅ updater.bat już istnieje"));

  // Each step uses a new SelfUpdater, so the schedule can pass from one to the next only through
  // update-delayed.rem in HOME.
  EXPECT_TRUE(SelfUpdater(options()).schedule_update_on_exit());
  EXPECT_EQ(read_file(home / "update-delayed.rem"), "True");
  EXPECT_TRUE(SelfUpdater(options()).update_scheduled()) << "a later process finds it";
  SelfUpdater(options()).clear_schedule();
  EXPECT_FALSE(SelfUpdater(options()).update_scheduled());
}

}  // namespace
}  // namespace zorvex::testing
