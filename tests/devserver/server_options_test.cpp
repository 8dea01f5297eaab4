/*
 * Checks how a list of command-line words becomes either a ServerOptions value or a message. A
 * result has three shapes here: options present, options absent with failed unset (help), and
 * options absent with failed set (a refusal). Each parse starts from a fresh ServerOptions, so no
 * case inherits settings from another. The deployment path and the stream port are read through
 * methods, since their values depend on which other options were given.
 */
#include "server/server_options.h"

#include <gtest/gtest.h>

namespace zorvex::devserver {
namespace {

TEST(ServerOptions, ReadsEveryOption) {
  const auto parsed = parse_server_options(
      {"--data", "d", "--port", "0", "--deployment-file", "out/dep.json", "--demo-game", "g",
       "--with-large", "--no-range", "--rate-limit", "256", "--health-503", "--newer-build", "g1",
       "--newer-build", "7", "--forecast-down", "--geocoding-empty", "--without-game", "g2"},
      ServerOptions{});
  // Fatal on purpose: the next line dereferences the optional.
  ASSERT_TRUE(parsed.options) << parsed.message;
  const ServerOptions& o = *parsed.options;
  EXPECT_EQ(o.data_dir, "d");
  EXPECT_EQ(o.port, 0);
  EXPECT_EQ(o.deployment_path(), "out/dep.json");
  EXPECT_EQ(o.demo_program, "g");
  EXPECT_TRUE(o.with_large && o.no_range && o.health_503);
  EXPECT_TRUE(o.forecast_down && o.geocoding_empty);
  EXPECT_EQ(o.rate_limit_kib, 256u);
  // A repeated option adds to the list in the order given, and "7" stays text.
  EXPECT_EQ(o.newer_builds, (std::vector<std::string>{"g1", "7"}));
  EXPECT_EQ(o.without_games, (std::vector<std::string>{"g2"}));
}

TEST(ServerOptions, DefaultsAndHelp) {
  const auto parsed = parse_server_options({}, ServerOptions{});
  ASSERT_TRUE(parsed.options);
  EXPECT_EQ(parsed.options->port, DEFAULT_PORT);
  EXPECT_EQ(parsed.options->deployment_path(), parsed.options->data_dir / "zorvex-deployment.json");

  const auto help = parse_server_options({"--help"}, ServerOptions{});
  EXPECT_FALSE(help.options);
  // Help yields no options but is no failure, so a caller has to look at failed to tell it from a
  // refusal.
  EXPECT_FALSE(help.failed);
  EXPECT_NE(help.message.find("--rate-limit"), std::string::npos);
}

// The compiled-in origin comes with the compiled-in stream host; any other port with a free one,
// so that servers started side by side never fight over it.
TEST(ServerOptions, StreamPortFollowsTheServersPortUnlessGiven) {
  // An explicit 0 must differ from an absent option: with the default server port, "--stream-port
  // 0" gives 0, while no option gives DEFAULT_STREAM_PORT.
  const struct {
    std::vector<std::string> args;
    int stream_port;
  } cases[] = {
      {{}, DEFAULT_STREAM_PORT},
      {{"--port", "0"}, 0},
      {{"--port", "50123"}, 0},
      {{"--port", "0", "--stream-port", "47999"}, 47999},
      {{"--stream-port", "0"}, 0},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_server_options(c.args, ServerOptions{});
    ASSERT_TRUE(parsed.options) << parsed.message;
    EXPECT_EQ(parsed.options->stream_port_to_bind(), c.stream_port);
  }
  EXPECT_TRUE(parse_server_options({"--stream-port", "x"}, ServerOptions{}).failed);
}

TEST(ServerOptions, RefusesBadInputWithAReason) {
  // 70000 is above the highest port, 65535; "12a" must not pass as 12; an empty path counts as a
  // missing one.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--port"}, "Nieprawidłowy port"},
      {{"--port", "70000"}, "Nieprawidłowy port: 70000"},
      {{"--port", "12a"}, "Nieprawidłowy port: 12a"},
      {{"--rate-limit", "0"}, "Nieprawidłowy limit: 0"},
      {{"--data"}, "Brak ścieżki po --data"},
      {{"--newer-build"}, "Brak identyfikatora gry po --newer-build"},
      {{"--without-game"}, "Brak identyfikatora gry po --without-game"},
      {{"--data", ""}, "Brak ścieżki po --data"},
      {{"--turbo"}, "Nieznana opcja: --turbo"},
  };
  for (const auto& [args, reason] : cases) {
    const auto parsed = parse_server_options(args, ServerOptions{});
    EXPECT_FALSE(parsed.options) << reason;
    EXPECT_TRUE(parsed.failed) << reason;
    // rfind from position 0 is a prefix test, so the message may go on after the reason.
    EXPECT_EQ(parsed.message.rfind(reason, 0), 0u) << parsed.message;
  }
}

}  // namespace
}  // namespace zorvex::devserver
