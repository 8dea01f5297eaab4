/*
 * Starts real DevServer instances on the shared data folder and checks what a launcher relies on:
 * the deployment file, the lasting publisher key and a clear start error. Each test keeps its
 * deployment files in its own temporary directory, while the keys live in the shared folder. That
 * split lets two servers write separate files yet publish the same key.
 */
#include "content/publisher_key.h"
#include "core/deployment.h"
#include "demo_data.h"
#include "platform/signature_check.h"
#include "server/dev_server.h"
#include "state/crypto_text.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace zorvex::devserver {
namespace {

using zorvex::testing::DemoData;

TEST(DevServer, DeploymentFilePointsEveryServerAtItself) {
  zorvex::testing::TempDir dir;
  zorvex::testing::ConsoleCapture console;
  DevServer server(DemoData::server_options(dir / "launcher" / "zorvex-deployment.json"));
  // The deployment file can only be read after a successful start, because the port, and with it
  // the origin, is chosen then.
  ASSERT_TRUE(server.start().ok);
  EXPECT_TRUE(console.contains("✅ Serwer działa: " + server.origin()));

  const DeploymentSettings settings = load_deployment_settings(dir / "launcher" / "zorvex-deployment.json");
  EXPECT_EQ(settings.api_url, server.origin());
  EXPECT_EQ(settings.ca_bundle, server.ca_file().string());
  EXPECT_TRUE(std::filesystem::path(settings.ca_bundle).is_absolute());
  // The slash after the origin is part of the check: without it, an address on port 40001 would
  // also pass for an origin on port 4000.
  for (const std::string* url : {&settings.radio_server_url, &settings.updater_url, &settings.news_url,
                                 &settings.sounds_zip_url, &settings.launcher_url,
                                 &settings.geocoding_url, &settings.forecast_url,
                                 &settings.geolocation_url, &settings.geolocation_fallback_url,
                                 &settings.text_weather_url})
    EXPECT_EQ(url->rfind(server.origin() + "/", 0), 0u) << *url;
  // An Ed25519 public key is 32 bytes long, and its signature, checked in the next test, is 64.
  EXPECT_EQ(base64_decode(settings.publisher_public_key).size(), 32u);
}

TEST(DevServer, KeepsItsKeysBetweenStartsAndSignsWithThePublishedKey) {
  zorvex::testing::TempDir dir;
  DevServer first(DemoData::server_options(dir / "a.json"));
  ASSERT_TRUE(first.start().ok);
  first.stop();
  DevServer second(DemoData::server_options(dir / "b.json"));
  ASSERT_TRUE(second.start().ok);
  const auto a = load_deployment_settings(dir / "a.json");
  const auto b = load_deployment_settings(dir / "b.json");
  EXPECT_EQ(a.publisher_public_key, b.publisher_public_key);
  EXPECT_EQ(a.ca_bundle, b.ca_bundle);

  // Loads the key from the servers' own folder, so a signature made here must verify with the key
  // they published. Had the path been wrong, a new key would have been created and the comparison
  // would fail.
  const auto key = PublisherKey::load_or_create(DemoData::folder() / "keys" / "publisher-ed25519.pem");
  EXPECT_EQ(key.public_key_base64(), b.publisher_public_key);
  const std::string script = "@echo off\r\necho aktualizacja\r\n";
  const std::string signature = key.sign_base64(script);
  EXPECT_EQ(base64_decode(signature).size(), 64u);
  EXPECT_TRUE(platform::verify_signature(script, signature, b.publisher_public_key).valid);
  // One added space must be enough to make the signature invalid.
  EXPECT_FALSE(platform::verify_signature(script + " ", signature, b.publisher_public_key).valid);
}

TEST(DevServer, StartFailsWithAReasonWhenThePortIsTaken) {
  zorvex::testing::TempDir dir;
  DevServer first(DemoData::server_options(dir / "a.json"));
  ASSERT_TRUE(first.start().ok);
  auto options = DemoData::server_options(dir / "b.json");
  // Port 0 would simply give the second server another free port, so it is handed the one the
  // first server really got.
  options.port = first.port();
  DevServer second(options);
  const StartResult result = second.start();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "Port " + std::to_string(first.port()) + " jest zajęty");
}

}  // namespace
}  // namespace zorvex::devserver
