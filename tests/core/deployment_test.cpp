/*
 * Checks how a deployment file is laid over the built-in defaults. A file that is unusable as a
 * whole gives the defaults and one warning, while a single unusable value quietly keeps its own
 * default.
 */
#include "core/deployment.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <utility>
#include <vector>

namespace zorvex {
namespace {

TEST(Deployment, MissingOrMalformedFileGivesDefaultsAndOneWarning) {
  testing::TempDir dir;
  std::ofstream(dir / "broken.json") << "[1, 2";
  // Valid JSON, but not an object, so it has no keys to read and counts as malformed.
  std::ofstream(dir / "array.json") << "[1, 2]";
  for (const char* name : {"absent.json", "broken.json", "array.json"}) {
    testing::ConsoleCapture console;
    const auto settings = load_deployment_settings(dir / name);
    EXPECT_EQ(settings.api_url, DeploymentSettings::defaults().api_url) << name;
    EXPECT_EQ(console.lines().size(), 1u) << name;
    EXPECT_TRUE(console.contains("⚠️")) << name;
  }
}

TEST(Deployment, FileKeysOverDefaults) {
  testing::TempDir dir;
  std::ofstream(dir / "zorvex-deployment.json")
      << R"({"api_url": "https://127.0.0.1:9000/", "ca_bundle": "ca.pem", "unknown": 5,
            "discord_client_id": 42})";
  testing::ConsoleCapture console;
  const auto settings = load_deployment_settings(dir / "zorvex-deployment.json");
  // The trailing slash is dropped, and the relative ca.pem below is resolved against the settings
  // file's own directory.
  EXPECT_EQ(settings.api_url, "https://127.0.0.1:9000");
  EXPECT_EQ(settings.ca_bundle, (dir / "ca.pem").string());
  // A value of the wrong type keeps the default.
  EXPECT_EQ(settings.discord_client_id, DeploymentSettings::defaults().discord_client_id);
  EXPECT_EQ(settings.updater_url, DeploymentSettings::defaults().updater_url);
  EXPECT_TRUE(console.lines().empty());
}

TEST(Deployment, ATestRunsShortSecondIsAWholeNumberUpToOneSecond) {
  testing::TempDir dir;
  // Only whole numbers from 1 to 1000 are taken. Others are not clamped to the nearest limit but
  // give the default: -3 becomes 1000, not 1.
  for (const auto& [value, expected] : std::vector<std::pair<std::string, int>>{
           {"10", 10}, {"1000", 1000}, {"0", 1000}, {"5000", 1000}, {"-3", 1000}, {"2.5", 1000},
           {"\"10\"", 1000}}) {
    SCOPED_TRACE(value);
    std::ofstream(dir / "zorvex-deployment.json") << R"({"background_second_ms": )" << value << "}";
    EXPECT_EQ(load_deployment_settings(dir / "zorvex-deployment.json").background_second_ms, expected);
  }
  EXPECT_FALSE(deployment_json(DeploymentSettings::defaults()).contains("background_second_ms"));
}

}  // namespace
}  // namespace zorvex
