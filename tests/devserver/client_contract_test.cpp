// The account and library clients of the launcher against the real stand-in server.
#include "client/auth_manager.h"
#include "client/game_manager.h"
#include "client/shared_state.h"
#include "client/whats_new.h"
#include "core/version.h"
#include "demo_data.h"
#include "net/http_client.h"
#include "server/dev_server.h"
#include "storage/database.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>

namespace zorvex {
namespace {

using testing::DemoData;
using testing::TempDir;

// One server serves the whole suite, so accounts made by one test are still there for the next.
// The home folder and the console capture are new for each test.
class ClientContractTest : public ::testing::Test {
 protected:
  // The CA file is asked for after start() has succeeded. On a failed start ASSERT_TRUE returns
  // from here, and the CA bundle is left unset.
  static void SetUpTestSuite() {
    folder_ = std::make_unique<TempDir>();
    server_ = std::make_unique<devserver::DevServer>(
        DemoData::server_options(*folder_ / "deployment.json"));
    const auto started = server_->start();
    ASSERT_TRUE(started.ok) << started.error;
    net::set_ca_bundle(server_->ca_file().string());
  }
  static void TearDownTestSuite() {
    // The server goes first because its deployment file lies in the folder.
    server_.reset();
    folder_.reset();
  }
  // The signed-in user is held outside the fixture, so without this it would carry over into the
  // next test.
  void TearDown() override { set_current_user(std::nullopt); }

  // Each call opens the same launcher.db in home_, so a second manager in one test plays the
  // launcher's next start.
  std::unique_ptr<AuthManager> make_auth() {
    return std::make_unique<AuthManager>(
        AuthManager::Options{home_ / "launcher.db", server_->origin(), home_.path()});
  }
  static std::string unique_name(const std::string& stem) {
    // The counter is shared by all stems and never reset, so a name is not handed out twice in one
    // run, for example gracz1 and then kolekcjoner2.
    static std::atomic<int> counter = 0;
    return stem + std::to_string(++counter);
  }

  static inline std::unique_ptr<TempDir> folder_;
  static inline std::unique_ptr<devserver::DevServer> server_;
  TempDir home_;
  testing::ConsoleCapture console_;
};

TEST_F(ClientContractTest, RegisterSignInAndRestoreTheSignInAtTheNextStart) {
  const std::string name = unique_name("gracz");
  {
    auto auth = make_auth();
    const AuthResult registered = auth->register_user(name, "tajne1", "");
    ASSERT_TRUE(registered.success) << registered.message;
    EXPECT_TRUE(auth->is_logged_in());
    EXPECT_EQ(current_user()->username, name);

    const AuthResult wrong = auth->login(name, "zle-haslo");
    EXPECT_FALSE(wrong.success);
    EXPECT_FALSE(wrong.message.empty());
    const AuthResult signed_in = auth->login(name, "tajne1");
    ASSERT_TRUE(signed_in.success) << signed_in.message;
    EXPECT_TRUE(auth->refresh_token());
  }
  // The first manager is already destroyed and the user is cleared here, so load_token() has to
  // work from what was stored in home_.
  set_current_user(std::nullopt);
  auto next_start = make_auth();
  const auto restored = next_start->load_token();
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->username, name);
  EXPECT_TRUE(console_.contains("✅ Token zweryfikowany pomyślnie!"));
  EXPECT_FALSE(next_start->register_user(name, "tajne1", "").success);  // the name is taken
}

TEST_F(ClientContractTest, LibraryAddListUpdateAndRemove) {
  auto auth = make_auth();
  ASSERT_TRUE(auth->register_user(unique_name("kolekcjoner"), "tajne1", "").success);
  Database db(home_ / "launcher.db");
  // The headers callback holds auth by reference and asks it for headers when called. Both auth
  // and db are declared before games, so they outlive it.
  GameManager games(db, {.api_url = server_->origin(),
                         .headers = [&] { return auth->get_headers(); },
                         .username = current_username,
                         .start_monitor = false});
  // The id is taken from the served catalogue, so the test does not depend on a particular game
  // being in the demo data.
  const auto catalogue = net::HttpClient().send(net::Request::get(server_->origin() + "/games")).json();
  ASSERT_TRUE(catalogue && !catalogue->empty());
  const std::string game_id = (*catalogue)[0]["id"].get<std::string>();

  EXPECT_TRUE(games.get_server_library()->empty());
  const auto [added, answer] = games.add_to_library_server(game_id);
  ASSERT_TRUE(added) << answer.dump();
  const auto again = games.add_to_library_server(game_id);
  EXPECT_FALSE(again.first);  // already there: the server's own words come back
  EXPECT_TRUE(again.second.is_string());

  LibraryList library = games.get_server_library();
  ASSERT_EQ(library->size(), 1u);
  EXPECT_EQ((*library)[0].game_id, game_id);
  EXPECT_FALSE((*library)[0].installed);
  ASSERT_NE((*library)[0].details, nullptr);
  EXPECT_EQ((*library)[0].details->id(), game_id);

  EXPECT_TRUE(games.update_install_status(game_id, true, "/gry/" + game_id));
  // Keeps the earlier answer alive across the update. The next fetch must return a separate list,
  // because a caller may still be reading this one.
  const LibraryList before_change = library;
  library = games.get_server_library();
  EXPECT_TRUE((*library)[0].installed);
  EXPECT_EQ((*library)[0].install_path, "/gry/" + game_id);
  EXPECT_FALSE((*before_change)[0].installed) << "a list already answered never changes";

  EXPECT_TRUE(games.remove_from_library_server(game_id));
  EXPECT_TRUE(games.get_server_library()->empty());
  EXPECT_FALSE(games.remove_from_library_server(game_id));
}

TEST_F(ClientContractTest, TheWhatsNewListHoldsTheRunningVersionsChanges) {
  WhatsNewClient client(server_->origin());
  // The lookup follows VERSION, so raising the version needs a matching entry in the served list.
  // The release date expected below is a literal and has to change with that entry.
  const auto entry = client.fetch(std::string(VERSION));
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ((*entry)["version"], VERSION);
  EXPECT_FALSE((*entry)["changes"].empty());
  EXPECT_EQ(whats_new_release_date(*entry), "21.12.2026");
}

}  // namespace
}  // namespace zorvex
