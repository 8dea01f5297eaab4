/*
 * Runs real shell scripts through ScriptRun and checks what it reports: output lines, error text,
 * exit code, ending signal and the reasons a script could not start. The fixture keeps one script
 * and its traces in a temporary folder and gathers the lines passed to the callback. A run blocks
 * until the script's output is closed, so terminate is called either from that callback or before
 * the run begins.
 */
#include "platform/script_run.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include <signal.h>
#include <sys/types.h>

namespace zorvex::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A missing stat file means the process is gone. Otherwise the state letter follows the name in
// parentheses: in "812 (sleep) Z 1" the search finds position 10, and the letter at 12 is Z, a
// zombie.
bool has_ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  const auto state = text.find(") ");
  return state != std::string::npos && text.compare(state + 2, 1, "Z") == 0;
}

class ScriptRunTest : public ::testing::Test {
 protected:
  // The file name is fixed, so a second call in the same test overwrites the first script.
  fs::path script(const std::string& body) {
    const fs::path path = dir_ / "game-update.bat";
    std::ofstream(path, std::ios::binary) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  ScriptOutcome run(ScriptRun& run, const fs::path& program,
                    const std::vector<std::string>& arguments = {}) {
    // Each line is copied into a string, as the view need not outlive the callback. Lines from
    // several runs in one test pile up in lines_.
    return run.run(program, arguments, dir_.path(),
                   [this](std::string_view line) { lines_.emplace_back(line); });
  }

  // A file that is not there reads as an empty string.
  std::string read(const std::string& name) const {
    std::ifstream file(dir_ / name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  testing::TempDir dir_;
  std::vector<std::string> lines_;
};

TEST_F(ScriptRunTest, PassesTheArgumentsAsTheyAreAndReadsEveryLine) {
  // Nothing here may be read by a shell: each argument arrives whole as given.
  const std::vector<std::string> arguments = {"gra 7", "/tmp/Gry/Moja gra", "$(touch zle)",
                                              "1.0; rm -rf x"};
  const fs::path program = script(
      "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
      "echo \"argumenty: $#\"\n"
      "pwd > folder.txt\n"
      "printf 'okno\\r\\nbez końca linii'\n");
  ScriptRun runner;
  const ScriptOutcome outcome = run(runner, program, arguments);

  EXPECT_TRUE(outcome.started);
  EXPECT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.error_output, "");
  // The carriage return after "okno" is removed, and the last piece of output counts as a line
  // although no newline ends it.
  EXPECT_EQ(lines_, (std::vector<std::string>{"[gra 7]", "[/tmp/Gry/Moja gra]", "[$(touch zle)]",
                                              "[1.0; rm -rf x]", "argumenty: 4", "okno",
                                              "bez końca linii"}));
  // Had a shell expanded the third argument, touch would have left this file in the working
  // folder.
  EXPECT_FALSE(fs::exists(dir_ / "zle"));
  EXPECT_EQ(read("folder.txt"), fs::canonical(dir_.path()).string() + "\n");
}

TEST_F(ScriptRunTest, ReadsBothStreamsAtOnceSoALoudScriptNeverBlocks) {
  // Far more than a pipe holds, on the error stream first: reading only the output would hang.
  const fs::path program = script(
      "i=0; while [ $i -lt 4000 ]; do echo \"blad $i ................................\" >&2; "
      "echo \"Kopiowanie $i\"; i=$((i+1)); done\n"
      "exit 3\n");
  ScriptRun runner;
  const ScriptOutcome outcome = run(runner, program);
  EXPECT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.exit_code, 3);
  ASSERT_EQ(lines_.size(), 4000u);
  EXPECT_EQ(lines_.back(), "Kopiowanie 3999");
  // Each error line takes at least 40 bytes, so 4000 of them exceed 160,000 bytes, against the
  // 65,536 a Linux pipe holds by default. The whole text has to be kept, not just its end.
  EXPECT_EQ(std::count(outcome.error_output.begin(), outcome.error_output.end(), '\n'), 4000);
  EXPECT_TRUE(outcome.error_output.ends_with("blad 3999 ................................\n"));
}

TEST_F(ScriptRunTest, TerminateEndsTheWholeProcessGroup) {
  // The helper in the background keeps the output open: the run ends only when it goes too.
  const fs::path program = script(
      "sleep 60 &\n"
      "echo $! > helper.pid\n"
      "echo gotowe\n"
      "sleep 60\n");
  ScriptRun runner;
  const auto started = std::chrono::steady_clock::now();
  // The line "gotowe" comes after helper.pid is written, so the helper's pid is on disk before
  // anything is killed.
  const ScriptOutcome outcome = runner.run(program, {}, dir_.path(), [&](std::string_view line) {
    if (line == "gotowe") runner.terminate();
  });
  // Ending sooner than the grace period shows that SIGTERM was enough and nothing waited for the
  // period to run out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, ScriptRun::KILL_GRACE);
  EXPECT_TRUE(outcome.terminated);
  // A script ended by a signal has no exit code, so exited is false and signal is filled in
  // instead.
  EXPECT_FALSE(outcome.exited);
  EXPECT_EQ(outcome.signal, SIGTERM);
  // Killed with the group: gone, or a zombie left for whoever adopted it to reap. Its files
  // close before it is a zombie, so the run may end a moment before that.
  const pid_t helper = std::stoi(read("helper.pid"));
  // The deadline keeps a helper that survives from hanging the test; the final check then fails
  // instead.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!has_ended(helper) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(has_ended(helper));
}

TEST_F(ScriptRunTest, ReportsWhatKeptItFromRunning) {
  ScriptRun early;
  // A terminate that comes before run is remembered, so the script is never started.
  early.terminate();
  const ScriptOutcome not_started = run(early, script("touch ran\n"));
  EXPECT_FALSE(not_started.started);
  EXPECT_TRUE(not_started.terminated);
  EXPECT_FALSE(fs::exists(dir_ / "ran"));

  ScriptRun missing;
  const ScriptOutcome absent = run(missing, dir_ / "brak.bat");
  EXPECT_FALSE(absent.started);
  EXPECT_EQ(absent.error, "nie ma takiego pliku ani folderu");

  const fs::path plain = dir_ / "plain.bat";
  // A stream creates files without execute permission, and that is what the start fails on.
  std::ofstream(plain) << "echo bez uprawnien\n";
  ScriptRun refused;
  EXPECT_EQ(run(refused, plain).error, "brak uprawnień");
}

}  // namespace
}  // namespace zorvex::platform
