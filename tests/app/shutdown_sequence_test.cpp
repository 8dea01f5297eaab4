/*
 * Runs ShutdownSequence on callbacks that write down their names, then checks which steps ran, in
 * what order, and what the console printed. The fixture supplies a callback for each step and a
 * temporary home folder, and `done` collects the names of the callbacks that returned. A step that
 * throws costs only its own entry: its error line is printed and the sequence still reaches
 * end_application.
 */
#include "app/lifecycle/shutdown_sequence.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

namespace zorvex {
namespace {

using testing::ConsoleCapture;

class ShutdownSequenceTest : public ::testing::Test {
 protected:
  // Every target records its name; `failing` throws instead.
  ShutdownSequence::Targets recording_targets(const std::string& failing = {}) {
    // Makes one closure per name. Both strings are captured by value because the closures run
    // after this function has returned; `this` must stay alive until run() is over, since they
    // push into `done`.
    const auto target = [this, failing](std::string name) {
      return [this, failing, name] {
        if (name == failing) throw std::runtime_error("odmowa");
        done.push_back(name);
      };
    };
    return {.close_discord = target("discord"),
            .stop_notification_poller = target("poller"),
            .stop_social_polling = target("social"),
            .stop_playtime_tracking = target("playtime"),
            .stop_radio = target("radio"),
            .store_last_logout = target("last_logout"),
            .home = home.path(),
            .end_application = target("end")};
  }

  testing::TempDir home;
  std::vector<std::string> done;
};

TEST_F(ShutdownSequenceTest, StopsEverythingInOrderAndRemovesThePostponedUpdate) {
  std::ofstream(home / "update-delayed.rem") << "True";
  ConsoleCapture console;
  ShutdownSequence(recording_targets()).run();

  EXPECT_EQ(done, (std::vector<std::string>{"discord", "poller", "social", "playtime", "radio",
                                            "last_logout", "end"}));
  EXPECT_FALSE(std::filesystem::exists(home / "update-delayed.rem"));
  EXPECT_EQ(console.lines(),
            (std::vector<std::string>{"🔄 Zamykanie Zorvex Launcher...",
                                      "✅ Usunięto update-delayed.rem", "✅ Launcher zamknięty"}));
}

TEST_F(ShutdownSequenceTest, AFailingStepPrintsItsLineAndTheNextStepStillRuns) {
  struct Case {
    std::string failing;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"discord", "⚠️ Błąd zamykania Discord: odmowa"},
      {"poller", "⚠️ Błąd zamykania HTTP Notifications: odmowa"},
      {"social", "⚠️ Błąd zamykania Social Manager: odmowa"},
      {"playtime", "⚠️ Błąd zamykania Playtime Tracker: odmowa"},
      {"radio", "⚠️ Błąd zamykania radia: odmowa"},
      {"last_logout", "⚠️ Błąd zapisu last_logout: odmowa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    done.clear();
    ConsoleCapture console;
    ShutdownSequence(recording_targets(c.failing)).run();
    EXPECT_TRUE(console.contains(c.line));
    // Seven targets less the one that threw leaves six names: the failing target throws before its
    // push_back.
    EXPECT_EQ(done.size(), 6u);
    // back() on an empty vector is undefined, and the EXPECT above does not stop the test.
    ASSERT_FALSE(done.empty());
    EXPECT_EQ(done.back(), "end");
    EXPECT_TRUE(console.contains("✅ Launcher zamknięty"));
  }
}

TEST_F(ShutdownSequenceTest, AbsentServicesAreSkippedAndNoMarkerMeansNoLine) {
  bool ended = false;
  ConsoleCapture console;
  // The callbacks not named here keep their defaults, so the sequence has to look before it calls
  // them.
  ShutdownSequence({.home = home.path(), .end_application = [&] { ended = true; }}).run();
  EXPECT_TRUE(ended);
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"🔄 Zamykanie Zorvex Launcher...",
                                                       "✅ Launcher zamknięty"}));
}

}  // namespace
}  // namespace zorvex
