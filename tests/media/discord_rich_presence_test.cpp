/*
 * Runs the Discord presence code against an in-process fake server listening on a socket in a
 * temporary folder. Two tests cover the frame encoding and the list of socket paths; the fixture
 * tests build a DiscordRichPresence, call its setters and read back what the server recorded. A
 * setter may return before its command is sent, so tests call wait_until_idle() before they look
 * at commands, console lines or the connection. Time comes from now_, which tests set by hand, and
 * the server's replies can be replaced, held back or cut off to reach the failure paths.
 */
#include "media/discord_ipc_client.h"
#include "media/discord_rich_presence.h"
#include "media/fake_discord_server.h"
#include "support/console_capture.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

namespace zorvex::media {
namespace {

using testing::ConsoleCapture;
using testing::FakeDiscordServer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using nlohmann::json;

constexpr const char* CLIENT_ID = "1234567890123456789";

// A body well formed but nested deeper than any document the launcher reads.
std::string nested_too_deep(const std::string& head) {
  // The 200 arrays open and close in balance, then "}" ends the object that head began. So head
  // must be an open object ready for its next key, or the text is no longer valid JSON and is
  // refused for the wrong reason.
  return head + R"("data":)" + std::string(200, '[') + std::string(200, ']') + "}";
}

class DiscordPresenceTest : public ::testing::Test {
 protected:
  // Points the client at this test's own folder, so a Discord running on the machine is not
  // reached. The clock callback captures this, so a presence built from these options must not
  // outlive the fixture.
  DiscordRichPresence::Options options() {
    DiscordRichPresence::Options o;
    o.client_id = CLIENT_ID;
    o.launcher_url = "https://zorvex.example/pobierz";
    o.ipc.socket_folders = {dir_.path()};
    o.ipc.timeout = std::chrono::milliseconds(2000);
    o.now_seconds = [this] { return now_.load(); };
    return o;
  }
  // The activity of the n-th command the server received (0-based).
  json activity(std::size_t n) {
    // Index n needs n + 1 commands, so activity(0) waits for one. A command without an activity
    // yields a null json, in which contains() finds no key.
    EXPECT_TRUE(server_.wait_for_commands(n + 1));
    return server_.commands().at(n)["args"].value("activity", json());
  }

  testing::TempDir dir_;
  FakeDiscordServer server_{dir_.path()};
  std::atomic<std::int64_t> now_ = 1'700'000'000;
};

TEST(DiscordIpc, FramesAreLittleEndianWithByteLengthsAndArriveInPieces) {
  const std::string frame = encode_ipc_frame(IpcOpcode::Frame, "{\"a\":\"żółć\"}");
  // The payload has 12 characters but 16 bytes: eight ASCII ones and four Polish letters of two
  // bytes each in UTF-8. The length field must therefore read 16, or 0x10, lowest byte first.
  ASSERT_EQ(frame.size(), 8u + 16u);
  EXPECT_EQ(frame.substr(0, 8), std::string("\x01\0\0\0\x10\0\0\0", 8));

  IpcFrameReader reader;
  const std::string two = frame + encode_ipc_frame(IpcOpcode::Ping, "{}");
  // Ten bytes are the full 8-byte header and two bytes of payload, so the length is known but
  // next() must still return nothing. The remainder then arrives in one append that also holds the
  // second frame, and next() has to split them.
  for (char byte : two.substr(0, 10)) reader.append(std::string(1, byte));
  EXPECT_FALSE(reader.next());
  reader.append(two.substr(10));
  const auto first = reader.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->opcode, 1u);
  EXPECT_EQ(first->payload, "{\"a\":\"żółć\"}");
  EXPECT_EQ(reader.next()->opcode, 3u);
  EXPECT_FALSE(reader.next());

  IpcFrameReader big;
  // Read from the lowest byte, 01 00 01 00 is 1 + 65536. No payload follows, so the reader has to
  // refuse on the header alone. An empty next() could also mean an incomplete frame; oversized()
  // tells the two apart.
  big.append(std::string("\x01\0\0\0\x01\0\x01\0", 8));  // 65537 bytes announced
  EXPECT_FALSE(big.next());
  EXPECT_TRUE(big.oversized());
}

TEST(DiscordIpc, SocketsAreTriedEndpointByEndpointInEveryFolder) {
  // With the slash this folder is 121 characters, more than a Unix socket address holds on Linux,
  // so it must drop out of the list. That leaves 2 folders times 10 endpoints, the 20 expected
  // below.
  const std::string too_long = "/" + std::string(120, 'x');
  const auto candidates = DiscordIpcClient::socket_candidates({"/run/user/7", too_long, "/tmp"});
  ASSERT_EQ(candidates.size(), 20u);
  // The endpoint number changes slowest: position = endpoint * 2 + folder, so index 19 is endpoint
  // 9 in the second folder.
  EXPECT_EQ(candidates[0], "/run/user/7/discord-ipc-0");
  EXPECT_EQ(candidates[1], "/tmp/discord-ipc-0");
  EXPECT_EQ(candidates[2], "/run/user/7/discord-ipc-1");
  EXPECT_EQ(candidates[19], "/tmp/discord-ipc-9");

  const auto folders = DiscordIpcClient::socket_folders();
  EXPECT_NE(std::find(folders.begin(), folders.end(), "/tmp"), folders.end());
  EXPECT_NE(std::find(folders.begin(), folders.end(), "/tmp/snap.discord"), folders.end());
}

TEST_F(DiscordPresenceTest, HandshakeSendsTheApplicationIdAndWaitsForReady) {
  ConsoleCapture console;
  DiscordRichPresence presence(options());
  presence.wait_until_idle();
  EXPECT_TRUE(presence.is_connected());
  const auto frames = server_.received();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0].opcode, 0u);
  EXPECT_EQ(frames[0].body, json({{"v", 1}, {"client_id", CLIENT_ID}}));
  EXPECT_TRUE(console.contains("✅ Discord Rich Presence połączony!"));
}

TEST_F(DiscordPresenceTest, PresetsSendTheirTextsAndImages) {
  struct Case {
    std::function<void(DiscordRichPresence&)> call;
    const char* state;
    const char* details;
    const char* small_image;
    const char* printed;
  };
  const Case cases[] = {
      {[](auto& p) { p.set_browsing_store(); }, "🛒 Przegląda sklep", "Szuka nowych gier",
       "store_icon", "🎮 Discord zaktualizowany: 🛒 Przegląda sklep"},
      {[](auto& p) { p.set_browsing_library(); }, "📚 Przegląda bibliotekę",
       "Przegląda swoje gry", "library_icon", "🎮 Discord zaktualizowany: 📚 Przegląda bibliotekę"},
      {[](auto& p) { p.set_playing_game("Cosmic Drift"); }, "🎮 W grze", "Gra w Cosmic Drift",
       "game_icon", "🎮 Discord zaktualizowany: Cosmic Drift"},
      {[](auto& p) { p.set_idle(); }, "😴 Bezczynny", "Nie gra w żadną grę", "zorvex_icon",
       "🎮 Discord zaktualizowany: 😴 Bezczynny"},
      {[](auto& p) { p.set_in_chat("ania"); }, "💬 W czacie", "Rozmawia z ania", "chat_icon",
       "🎮 Discord zaktualizowany: 💬 W czacie"},
      {[](auto& p) { p.set_in_chat(); }, "💬 W czacie", "Przegląda wiadomości", "chat_icon", ""},
      {[](auto& p) { p.update_presence(); }, "🌌 Przegląda launcher", "Zorvex Launcher",
       "zorvex_icon", "🎮 Discord zaktualizowany: W menu"},
  };
  ConsoleCapture console;
  DiscordRichPresence presence(options());
  std::size_t n = 0;
  for (const Case& c : cases) {
    // Waiting after each call keeps a later preset from replacing one that has not gone out yet,
    // so case n matches command n.
    c.call(presence);
    presence.wait_until_idle();
    const json sent = activity(n++);
    EXPECT_EQ(sent["state"], c.state);
    EXPECT_EQ(sent["details"], c.details);
    EXPECT_EQ(sent["assets"]["small_image"], c.small_image) << c.state;
    EXPECT_EQ(sent["assets"]["large_image"], "zorvex_logo");
    EXPECT_EQ(sent["buttons"],
              json::parse(R"([{"label":"🌌 Pobierz Zorvex","url":"https://zorvex.example/pobierz"}])"));
    if (*c.printed) EXPECT_TRUE(console.contains(c.printed)) << c.printed;
  }
  const json command = server_.commands().front();
  EXPECT_EQ(command["cmd"], "SET_ACTIVITY");
  EXPECT_EQ(command["args"]["pid"], ::getpid());
  EXPECT_TRUE(command["nonce"].is_string());
}

// The clock restarts when the game shown changes, and a change to no game counts too. In seconds
// after 1'700'000'000: X starts at 100, X again at 160 keeps 100, the library at 500 ends the game
// and restarts the clock, and the store at 900 changes no game and keeps 500. Before the first
// game, and again after a disconnect, no timestamp is sent.
TEST_F(DiscordPresenceTest, ElapsedTimeStartsWhenTheGameShownChanges) {
  DiscordRichPresence presence(options());
  presence.set_browsing_store();
  presence.wait_until_idle();
  EXPECT_FALSE(activity(0).contains("timestamps"));

  now_ = 1'700'000'100;
  presence.set_playing_game("X");
  presence.wait_until_idle();
  EXPECT_EQ(activity(1)["timestamps"]["start"], 1'700'000'100);
  EXPECT_EQ(presence.current_game(), "X");

  now_ = 1'700'000'160;
  presence.set_playing_game("X");
  presence.wait_until_idle();
  EXPECT_EQ(activity(2)["timestamps"]["start"], 1'700'000'100);

  now_ = 1'700'000'500;
  presence.set_browsing_library();
  presence.wait_until_idle();
  EXPECT_EQ(activity(3)["timestamps"]["start"], 1'700'000'500);
  EXPECT_EQ(presence.current_game(), std::nullopt);

  now_ = 1'700'000'900;
  presence.set_browsing_store();
  presence.wait_until_idle();
  EXPECT_EQ(activity(4)["timestamps"]["start"], 1'700'000'500);

  presence.disconnect();
  presence.connect();
  presence.set_browsing_store();
  presence.wait_until_idle();
  EXPECT_FALSE(activity(5).contains("timestamps"));
}

TEST_F(DiscordPresenceTest, ButtonsDefaultToTheLauncherSiteOnlyForAWebAddress) {
  {
    DiscordRichPresence presence(options());
    // An empty button list differs from an absent one: absent gives the default launcher button,
    // as the presets show, while empty means no buttons.
    presence.update_presence(std::nullopt, "Stan", "", std::nullopt, std::nullopt,
                             std::vector<PresenceButton>{});
    presence.wait_until_idle();
    presence.update_presence("Gra", "", "", "duzy", "maly",
                             std::vector<PresenceButton>{{"Strona", "https://a.example"}});
    presence.wait_until_idle();
  }
  DiscordRichPresence::Options no_site = options();
  // The default button is built from launcher_url; an address that is not a web one yields no
  // button at all.
  no_site.launcher_url = "file:///etc/passwd";
  DiscordRichPresence presence(no_site);
  presence.set_idle();
  presence.wait_until_idle();

  const auto commands = server_.commands();
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_FALSE(commands[0]["args"]["activity"].contains("buttons"));
  const json explicit_buttons = commands[1]["args"]["activity"];
  EXPECT_EQ(explicit_buttons["buttons"], json::parse(R"([{"label":"Strona","url":"https://a.example"}])"));
  EXPECT_EQ(explicit_buttons["assets"], json({{"large_image", "duzy"}, {"small_image", "maly"}}));
  EXPECT_EQ(explicit_buttons["details"], "Gra w Gra");
  EXPECT_FALSE(commands[2]["args"]["activity"].contains("buttons"));
}

// While one command awaits its answer, just the newest later activity is kept. Of the three calls
// made during the hold, X, store and library, the library alone goes out, which makes three
// commands in all.
TEST_F(DiscordPresenceTest, ANewerActivityReplacesOneNotYetSent) {
  DiscordRichPresence presence(options());
  presence.set_browsing_store();
  presence.wait_until_idle();
  server_.hold_answers();
  presence.set_browsing_library();  // sent, its answer held back
  // The second command must have reached the server before more calls are made; otherwise it could
  // still be waiting, be replaced itself, and change the count.
  ASSERT_TRUE(server_.wait_for_commands(2));
  now_ = 1'700'000'050;
  presence.set_playing_game("X");
  now_ = 1'700'000'070;
  presence.set_browsing_store();
  now_ = 1'700'000'090;
  presence.set_browsing_library();
  server_.release();
  presence.wait_until_idle();
  const auto commands = server_.commands();
  ASSERT_EQ(commands.size(), 3u);
  const json last = commands[2]["args"]["activity"];
  EXPECT_EQ(last["state"], "📚 Przegląda bibliotekę");
  // The game that was never shown still ended, and the clock runs from that moment, as if
  // every activity had been sent.
  EXPECT_EQ(last["timestamps"]["start"], 1'700'000'070);
}

TEST_F(DiscordPresenceTest, ClearSendsAnActivityLessCommandAndDisconnectForgetsTheGame) {
  ConsoleCapture console;
  DiscordRichPresence presence(options());
  presence.set_playing_game("X");
  // No waits between these calls: the clear must not replace the activity still waiting, and
  // disconnect() must let both go out first, so two commands arrive.
  presence.clear_presence();
  presence.disconnect();
  presence.wait_until_idle();
  const auto commands = server_.commands();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[1]["cmd"], "SET_ACTIVITY");
  EXPECT_FALSE(commands[1]["args"].contains("activity"));
  EXPECT_TRUE(console.contains("🧹 Discord status wyczyszczony"));
  EXPECT_FALSE(presence.is_connected());
  EXPECT_EQ(presence.current_game(), std::nullopt);
  // The client can be idle before the server's thread has read the closing frame, so these two
  // checks poll.
  EXPECT_TRUE(testing::eventually([&] { return server_.received().back().opcode == 2u; }));
  EXPECT_TRUE(testing::eventually([&] { return server_.open_connections() == 0; }));

  // Cleared once more on the closed client: it fails and says so, nothing else.
  presence.clear_presence();
  presence.set_browsing_store();
  presence.wait_until_idle();
  EXPECT_TRUE(console.contains("⚠️ Błąd czyszczenia Discord: "));
  EXPECT_EQ(server_.commands().size(), 2u);
}

TEST_F(DiscordPresenceTest, ADiscordThatVanishesSwitchesPresenceOffWithOneWarning) {
  ConsoleCapture console;
  DiscordRichPresence presence(options());
  presence.set_browsing_store();
  presence.wait_until_idle();
  server_.drop_connections();
  ASSERT_TRUE(testing::eventually([&] { return server_.open_connections() == 0; }));
  // Four updates are made on the dead connection. A failure turns the presence off, so one warning
  // is expected and not one per update.
  for (int i = 0; i < 3; ++i) presence.set_playing_game("Gra " + std::to_string(i));
  presence.set_browsing_library();
  presence.wait_until_idle();
  EXPECT_FALSE(presence.is_connected());
  const auto lines = console.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.starts_with("⚠️ Discord błąd aktualizacji: ");
                          }),
            1);
  // Connecting again brings it back, on one socket only.
  presence.connect();
  presence.connect();
  presence.set_idle();
  presence.wait_until_idle();
  EXPECT_TRUE(presence.is_connected());
  EXPECT_TRUE(testing::eventually([&] { return server_.open_connections() == 1; }));
}

// Each case spoils the reply to the handshake in another way and expects exactly one console line,
// so the activity that could not be sent must not add a warning of its own.
TEST_F(DiscordPresenceTest, RefusedOrMissingDiscordLeavesPresenceSilentlyOff) {
  struct Case {
    const char* name;
    FakeDiscordServer::Reply reply;
    const char* warning;
  };
  const Case cases[] = {
      {"refused",
       [](const FakeDiscordServer::Received& frame) -> std::optional<std::string> {
         if (frame.opcode != 0) return std::nullopt;
         return encode_ipc_frame(IpcOpcode::Close, R"({"code":4000,"message":"Invalid Client ID"})");
       },
       "⚠️ Discord błąd połączenia: Discord zamknął połączenie: Invalid Client ID (kod 4000)"},
      {"oversized",
       [](const FakeDiscordServer::Received& frame) -> std::optional<std::string> {
         if (frame.opcode != 0) return std::nullopt;
         // The length bytes 00 00 10 00, lowest first, are 16 * 65536 = 1048576, the number quoted
         // in the warning.
         return std::string("\x01\0\0\0\x00\0\x10\0", 8);  // 1 MiB announced
       },
       "⚠️ Discord błąd połączenia: za duża ramka od Discorda (1048576 B)"},
      {"bad frame",
       [](const FakeDiscordServer::Received& frame) -> std::optional<std::string> {
         if (frame.opcode != 0) return std::nullopt;
         return encode_ipc_frame(IpcOpcode::Handshake, R"({"v":1})");
       },
       "⚠️ Discord błąd połączenia: nieprawidłowa ramka od Discorda (kod 0)"},
      {"nested too deep",
       [](const FakeDiscordServer::Received& frame) -> std::optional<std::string> {
         if (frame.opcode != 0) return std::nullopt;
         return encode_ipc_frame(IpcOpcode::Frame,
                                 nested_too_deep(R"({"cmd":"DISPATCH","evt":"READY",)"));
       },
       "⚠️ Discord błąd połączenia: nieprawidłowa odpowiedź od Discorda"},
      {"silent",
       [](const FakeDiscordServer::Received&) -> std::optional<std::string> {
         // An empty string means an answer of no bytes, unlike nullopt, which would bring the
         // server's usual READY. The client then runs into its 200 ms timeout.
         return std::string();
       },
       "⚠️ Discord błąd połączenia: Discord nie odpowiada"},
  };
  for (const Case& c : cases) {
    // Set before the presence is built, because its constructor already starts the handshake.
    server_.set_reply(c.reply);
    ConsoleCapture console;
    DiscordRichPresence::Options o = options();
    o.ipc.timeout = std::chrono::milliseconds(200);
    DiscordRichPresence presence(o);
    presence.set_browsing_store();
    presence.wait_until_idle();
    EXPECT_FALSE(presence.is_connected()) << c.name;
    EXPECT_THAT(console.lines(), ElementsAre(c.warning)) << c.name;
    EXPECT_TRUE(testing::eventually([&] { return server_.open_connections() == 0; })) << c.name;
  }
  EXPECT_TRUE(server_.commands().empty());

  testing::TempDir empty;
  DiscordRichPresence::Options absent = options();
  absent.ipc.socket_folders = {empty.path()};
  ConsoleCapture console;
  DiscordRichPresence presence(absent);
  presence.set_playing_game("X");
  presence.wait_until_idle();
  EXPECT_THAT(console.lines(),
              ElementsAre("⚠️ Discord błąd połączenia: Discord nie działa (brak gniazda IPC)"));

  DiscordRichPresence::Options no_id = options();
  no_id.client_id.clear();
  ConsoleCapture no_id_console;
  DiscordRichPresence off(no_id);
  off.wait_until_idle();
  EXPECT_THAT(no_id_console.lines(),
              ElementsAre(HasSubstr("Discord Rich Presence wyłączony")));
}

TEST_F(DiscordPresenceTest, AnAnswerNestedTooDeepEndsTheConnectionWithOneWarning) {
  server_.set_reply([](const FakeDiscordServer::Received& frame) -> std::optional<std::string> {
    if (frame.opcode != 1) return std::nullopt;
    // The matching nonce is sent back, so the answer is refused for its depth and not for
    // belonging to another command.
    const std::string nonce = frame.body.value("nonce", "");
    return encode_ipc_frame(IpcOpcode::Frame,
                            nested_too_deep(R"({"cmd":"SET_ACTIVITY","nonce":")" + nonce + R"(",)"));
  });
  ConsoleCapture console;
  DiscordRichPresence presence(options());
  presence.set_browsing_store();
  presence.wait_until_idle();
  EXPECT_FALSE(presence.is_connected());
  EXPECT_THAT(console.lines(), ElementsAre("✅ Discord Rich Presence połączony!",
                                           "⚠️ Discord błąd aktualizacji: nieprawidłowa odpowiedź od Discorda"));
  EXPECT_TRUE(testing::eventually([&] { return server_.open_connections() == 0; }));
}

TEST_F(DiscordPresenceTest, PingsAreAnsweredWithTheirPayload) {
  server_.set_reply([](const FakeDiscordServer::Received& frame) -> std::optional<std::string> {
    if (frame.opcode != 0) return std::nullopt;
    // Both frames go out in one write with the ping ahead of READY, so the client has to answer it
    // while still waiting for the handshake to finish.
    return encode_ipc_frame(IpcOpcode::Ping, R"({"p":7})") +
           encode_ipc_frame(IpcOpcode::Frame, R"({"cmd":"DISPATCH","evt":"READY","data":{}})");
  });
  DiscordRichPresence presence(options());
  presence.wait_until_idle();
  EXPECT_TRUE(presence.is_connected());
  ASSERT_TRUE(testing::eventually([&] { return server_.received().size() >= 2; }));
  const auto frames = server_.received();
  EXPECT_EQ(frames[1].opcode, 4u);
  EXPECT_EQ(frames[1].body, json({{"p", 7}}));
}

// The limit is 128 bytes, not characters. "Gra w " takes 6, leaving 122 for the name. The second
// text is 128 characters but 129 bytes; a cut at byte 128 would split the two-byte "ą", so the
// whole letter goes and 127 bytes remain.
TEST_F(DiscordPresenceTest, LongTextsAreCutOnACharacterBoundary) {
  DiscordRichPresence presence(options());
  presence.set_playing_game(std::string(200, 'z') + "ż");
  presence.wait_until_idle();
  presence.update_presence(std::nullopt, std::string(127, 'a') + "ą");
  presence.wait_until_idle();
  const auto commands = server_.commands();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0]["args"]["activity"]["details"], "Gra w " + std::string(122, 'z'));
  EXPECT_EQ(commands[1]["args"]["activity"]["state"], std::string(127, 'a'));
}

}  // namespace
}  // namespace zorvex::media
