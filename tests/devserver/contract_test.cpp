// The launcher's own clients against the real stand-in server.
#include "client/games_api.h"
#include "core/digest.h"
#include "core/time_text.h"
#include "demo_data.h"
#include "net/http_client.h"
#include "net/url.h"
#include "server/dev_server.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>

namespace zorvex::devserver {
namespace {

using Json = nlohmann::ordered_json;
using net::Request;
using net::Response;
using zorvex::testing::DemoData;
using zorvex::testing::TempDir;

// Works byte by byte, which is enough for the ASCII names it is given here: Ala1 becomes ALA1. The
// cast to unsigned char is needed because toupper is undefined for negative values other than EOF,
// and the bytes of a UTF-8 letter can be negative as char.
std::string upper_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The server and its folder are shared by the suite, while each test has its own HTTP client.
// Accounts and libraries stay on the server between tests, so tests on the shared server take new
// names from register_user() instead of counting on an empty state.
class ContractTest : public ::testing::Test {
 protected:
  // The clients verify the server's certificate, so its CA file has to be set before the first
  // request, and that can be done once start() has succeeded.
  static void SetUpTestSuite() {
    folder_ = std::make_unique<TempDir>();
    server_ = std::make_unique<DevServer>(DemoData::server_options(*folder_ / "deployment.json"));
    const StartResult started = server_->start();
    ASSERT_TRUE(started.ok) << started.error;
    net::set_ca_bundle(server_->ca_file().string());
  }
  static void TearDownTestSuite() {
    // The server is destroyed before the folder that holds its deployment file.
    server_.reset();
    folder_.reset();
  }

  // Takes the path in separate segments so that a slash inside one, as in a user name, is encoded
  // and not read as a separator.
  static std::string url(std::initializer_list<std::string_view> segments) {
    return net::url_with_segments(server_->origin(), segments);
  }
  static std::string library(const std::string& user) { return url({"api", "users", user, "library"}); }
  static std::string library_game(const std::string& user, const std::string& game) {
    return url({"api", "users", user, "library", game});
  }

  // The request is taken by value, so the header goes on a copy and a test can send the same
  // request again with another token. An empty token adds no Authorization header, which is how
  // the tests send an anonymous request.
  Response send(Request request, const std::string& token = {}) {
    if (!token.empty()) request.headers.set("Authorization", "Bearer " + token);
    return http_.send(request);
  }
  // Starts from an ordinary JSON post and then swaps the body, so text that is not valid JSON
  // still goes out as post_json would send it.
  static Request raw_post(std::string target, std::string body) {
    Request request = Request::post_json(std::move(target), Json::object());
    request.body = std::move(body);
    return request;
  }

  // The id stays a Json value so that a test can check its type and compare it with later answers
  // without converting it.
  struct Session {
    std::string username;
    std::string token;
    Json user_id;
  };
  // A new account whose name no other test uses.
  Session register_user(const std::string& name) {
    // One counter serves every stem. Names compare without regard to case, so a counter per stem
    // would make Ala1 and ala1 clash, where this one gives Ala1 and ala2.
    static std::atomic<int> counter = 0;
    const std::string username = name + std::to_string(++counter);
    const Response res = send(Request::post_json(url({"api", "auth", "register"}),
                                                 {{"username", username}, {"password", "kot123"}, {"email", ""}}));
    // An ASSERT cannot be used in a function that returns a value. A failed registration is
    // reported here, and a body that cannot be parsed leaves an empty token and a null id, so the
    // caller should check the token if it depends on it.
    EXPECT_EQ(res.status, 200) << res.body;
    const Json body = res.json().value_or(Json::object());
    return {username, body.value("token", ""), body.value("userId", Json())};
  }

  // Without an error field the whole body is returned behind a marker, so the comparison fails and
  // its message shows what the server really sent.
  static std::string error_of(const Response& res) {
    const auto body = res.json();
    return body && body->contains("error") ? body->at("error").get<std::string>() : "(brak error) " + res.body;
  }

  static std::unique_ptr<TempDir> folder_;
  static std::unique_ptr<DevServer> server_;
  net::HttpClient http_;
};

std::unique_ptr<TempDir> ContractTest::folder_;
std::unique_ptr<DevServer> ContractTest::server_;

TEST_F(ContractTest, RegisterSignInVerifyAndRefresh) {
  const Session ala = register_user("Ala");
  ASSERT_FALSE(ala.token.empty());
  ASSERT_TRUE(ala.user_id.is_number());

  const Response taken = send(Request::post_json(url({"api", "auth", "register"}),
                                                 {{"username", upper_case(ala.username)}, {"password", "inne1"}}));
  EXPECT_EQ(taken.status, 409);
  EXPECT_EQ(error_of(taken), "Nazwa użytkownika jest już zajęta");

  // Signing in ignores both case and surrounding spaces: " ALA1 " finds the account registered as
  // Ala1, and the answer carries the name as registered.
  const Response login = send(Request::post_json(
      url({"api", "auth", "login"}), {{"username", " " + upper_case(ala.username) + " "}, {"password", "kot123"}}));
  ASSERT_EQ(login.status, 200) << login.body;
  const Json signed_in = *login.json();
  EXPECT_EQ(signed_in["user"]["id"], ala.user_id);
  EXPECT_EQ(signed_in["user"]["username"], ala.username);
  // Signing in issues a second token and leaves the first one valid, as the verify request with
  // ala.token below shows.
  EXPECT_NE(signed_in["token"], ala.token);

  const Response wrong = send(Request::post_json(url({"api", "auth", "login"}),
                                                 {{"username", ala.username}, {"password", "KOT123"}}));
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(error_of(wrong), "Nieprawidłowa nazwa użytkownika lub hasło");

  const Response verified = send(Request::get(url({"api", "auth", "verify"})), ala.token);
  ASSERT_EQ(verified.status, 200);
  EXPECT_EQ(verified.json()->at("username"), ala.username);
  EXPECT_EQ(verified.json()->at("userId"), ala.user_id);
  // The empty string sends no Authorization header at all, while the other sends an unknown token.
  // Both must give 401.
  for (const std::string token : {"", "nie-token"})
    EXPECT_EQ(send(Request::get(url({"api", "auth", "verify"})), token).status, 401) << token;

  // A refresh swaps the token: the one presented stops working at once, and the new one takes
  // over.
  const Response refreshed = send(Request::post_json(url({"api", "auth", "refresh"}), Json::object()), ala.token);
  ASSERT_EQ(refreshed.status, 200);
  const std::string fresh = refreshed.json()->at("token");
  EXPECT_EQ(send(Request::get(url({"api", "auth", "verify"})), ala.token).status, 401);
  EXPECT_EQ(send(Request::get(url({"api", "auth", "verify"})), fresh).status, 200);
}

TEST_F(ContractTest, LibraryAddListUpdateRemove) {
  // A name with a slash stays one path segment on both sides.
  const Session user = register_user("kot/pies");
  // Asks the server again on each call, so every check sees the state after the step before it.
  const auto list = [&] { return send(Request::get(library(user.username)), user.token); };
  EXPECT_EQ(list().json(), Json::array());

  const Response added = send(Request::post_json(library(user.username), {{"gameId", "7"}}), user.token);
  ASSERT_EQ(added.status, 200) << added.body;
  EXPECT_EQ(added.json()->at("success"), true);
  const Response again = send(Request::post_json(library(user.username), {{"gameId", "7"}}), user.token);
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(error_of(again), "Gra jest już w bibliotece");
  // An id missing from the catalogue gives 404, while a game already in the library gives 409, so
  // a client can tell the two refusals apart.
  const Response unknown = send(Request::post_json(library(user.username), {{"gameId", "nie-ma"}}), user.token);
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(error_of(unknown), "Nie znaleziono gry");

  Json entries = *list().json();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["gameId"], "7");
  EXPECT_EQ(entries[0]["installed"], false);
  EXPECT_TRUE(entries[0]["installPath"].is_null());
  EXPECT_EQ(entries[0]["gameDetails"]["name"], "Szachy Mistrzów");

  const Json report = {{"installed", true}, {"installPath", "C:/Gry/7"}, {"version", "3.1"}};
  EXPECT_EQ(send(Request::put_json(library_game(user.username, "7"), report), user.token).status, 200);
  entries = *list().json();
  EXPECT_EQ(entries[0]["installed"], true);
  EXPECT_EQ(entries[0]["installPath"], "C:/Gry/7");
  // This game is in the catalogue but not in this library. An update must not add it, so the
  // answer is 404.
  EXPECT_EQ(send(Request::put_json(library_game(user.username, "turbo-rajd"), report), user.token).status, 404);

  EXPECT_EQ(send(Request::del(library_game(user.username, "7")), user.token).status, 200);
  const Response gone = send(Request::del(library_game(user.username, "7")), user.token);
  EXPECT_EQ(gone.status, 404);
  EXPECT_EQ(error_of(gone), "Gry nie ma w bibliotece");
  EXPECT_EQ(list().json(), Json::array());
}

TEST_F(ContractTest, ALibraryAnswersOnlyItsOwnersToken) {
  const Session ala = register_user("ala");
  const Session bob = register_user("bob");
  // The game must be in place first, since the put and delete below name it. The final check also
  // needs an entry that a wrongly accepted request could change.
  ASSERT_EQ(send(Request::post_json(library(bob.username), {{"gameId", "turbo-rajd"}}), bob.token).status, 200);

  const Json report = {{"installed", true}, {"installPath", "/tmp/x"}};
  // One request for each method the library answers. Each is sent twice below: with another user's
  // token it gives 403, and with no token 401.
  const std::vector<Request> on_bobs_library = {
      Request::get(library(bob.username)),
      Request::post_json(library(bob.username), {{"gameId", "7"}}),
      Request::put_json(library_game(bob.username, "turbo-rajd"), report),
      Request::del(library_game(bob.username, "turbo-rajd")),
  };
  for (const Request& request : on_bobs_library) {
    const Response refused = send(request, ala.token);
    EXPECT_EQ(refused.status, 403) << request.url;
    EXPECT_EQ(error_of(refused), "Brak dostępu do biblioteki innego użytkownika");
    EXPECT_EQ(send(request).status, 401) << request.url;
  }
  // The name in the path compares without regard to case, as account names do.
  EXPECT_EQ(send(Request::get(library(upper_case(bob.username))), bob.token).status, 200);
  // The refused requests must have changed nothing. An accepted post would make two entries, an
  // accepted delete none, and an accepted put would set installed to true.
  const Json bobs = *send(Request::get(library(bob.username)), bob.token).json();
  ASSERT_EQ(bobs.size(), 1u);
  EXPECT_EQ(bobs[0]["installed"], false);
}

TEST_F(ContractTest, BadInputGets400WithAPolishError) {
  const Session user = register_user("ewa");
  const std::string register_url = url({"api", "auth", "register"});
  const std::string login_url = url({"api", "auth", "login"});
  // put turns the request into a PUT for the routes that update an entry. error is the exact text
  // expected in the answer.
  struct Case {
    std::string target;
    std::string body;
    bool put;
    std::string error;
  };
  // The short values sit just under their limits: "ab" has 2 characters where 3 are needed, and
  // "123" has 3 where 4 are needed, with the other field valid so that one rule is broken at a
  // time. This user's library is empty, so the two PUT cases also show that the body is checked
  // before the game is looked up; otherwise they would give 404.
  const std::vector<Case> cases = {
      {register_url, "{\"username\": ", false, "Nieprawidłowy format JSON"},
      {login_url, "", false, "Nieprawidłowy format JSON"},
      {register_url, "[1, 2]", false, "Oczekiwano obiektu JSON"},
      {register_url, std::string(1000, '[') + std::string(1000, ']'), false,
       "Nieprawidłowy format JSON"},  // nested too deep to be read
      {register_url, R"({"username": "abcd"})", false, "Podaj nazwę użytkownika i hasło"},
      {login_url, R"({"username": 5, "password": "x"})", false, "Podaj nazwę użytkownika i hasło"},
      {register_url, R"({"username": "ab", "password": "1234"})", false,
       "Nazwa użytkownika musi mieć od 3 do 32 znaków"},
      {register_url, R"({"username": "abcd", "password": "123"})", false, "Hasło musi mieć min. 4 znaki"},
      {register_url, R"({"username": "abcd", "password": "1234", "email": "bez-malpy"})", false,
       "Nieprawidłowy adres e-mail"},
      {library(user.username), R"({"gameId": ""})", false, "Brak pola gameId"},
      {library_game(user.username, "7"), R"({"installed": "tak"})", true,
       "Pole installed musi być wartością logiczną"},
      {library_game(user.username, "7"), R"({"installed": true, "installPath": 5})", true,
       "Pole installPath musi być tekstem"},
      {register_url, "{\"username\": \"" + std::string(2 * 1024 * 1024, 'a') + "\"}", false,
       "Treść żądania jest za duża (limit 1 MiB)"},
  };
  for (const Case& c : cases) {
    Request request = raw_post(c.target, c.body);
    if (c.put) request.method = net::Method::Put;
    // The token goes with every case so that one loop can serve them all. The library routes would
    // answer 401 without it and never reach the check of the body.
    const Response res = send(request, user.token);
    // The cut to 60 characters keeps the 2 MiB body out of a failure message.
    EXPECT_EQ(res.status, 400) << c.body.substr(0, 60);
    EXPECT_EQ(error_of(res), c.error) << c.body.substr(0, 60);
  }

  // A body without a length is refused before it is read. The server closes the connection, so
  // the client may fail while still sending; either way the server stays up.
  httplib::SSLClient raw("127.0.0.1", server_->port());
  // This client is made directly from httplib and not through net::HttpClient, so it is given the
  // CA file itself.
  raw.set_ca_cert_path(server_->ca_file().c_str());
  // A content provider given without a length makes httplib send the body in chunks, with no
  // Content-Length header. The call to done() marks the end of the body.
  const auto chunked = raw.Post("/api/auth/login", [](std::size_t, httplib::DataSink& sink) {
    sink.write("{}", 2);
    sink.done();
    return true;
  }, "application/json");
  if (chunked) EXPECT_EQ(chunked->status, 400);
  EXPECT_EQ(send(Request::get(url({"health"}))).status, 200);
}

TEST_F(ContractTest, ArchivesDownloadWholeOrFromAnOffset) {
  const Json resolved = *send(Request::get(url({"games", "turbo-rajd", "download"}))).json();
  ASSERT_TRUE(resolved.contains("url"));
  // The server answers with the address under url for one game and under downloadUrl for another,
  // so a client has to accept both keys.
  EXPECT_TRUE(send(Request::get(url({"games", "cisza-w-bibliotece", "download"}))).json()->contains("downloadUrl"));
  EXPECT_EQ(send(Request::get(url({"games", "nie-ma", "download"}))).status, 404);
  const std::string archive = resolved["url"];

  // The digest comes from the catalogue and the size from a HEAD request, so the downloaded bytes
  // are checked against two separate answers.
  std::string expected_md5;
  const Json catalogue = *send(Request::get(url({"games"}))).json();
  for (const Json& record : catalogue)
    if (record["id"] == "turbo-rajd") expected_md5 = record["md5"];

  const Response head = send(Request::head(archive));
  ASSERT_EQ(head.status, 200);
  const std::uint64_t size = std::stoull(head.headers.get("Content-Length").value_or("0"));
  // The resume below starts at byte 1000, so the archive has to be longer than that.
  ASSERT_GT(size, 1000u);

  // Streamed as the download manager does, never collected whole.
  std::string whole;
  Request get = Request::get(archive);
  get.on_body = [&](std::string_view piece) {
    whole += piece;
    return true;
  };
  EXPECT_EQ(send(get).status, 200);
  EXPECT_EQ(whole.size(), size);
  EXPECT_EQ(md5_hex(whole), expected_md5);

  Request resume = Request::get(archive);
  // An open-ended range from an offset. For an archive of 5000 bytes the answer would be "bytes
  // 1000-4999/5000" with a body of 4000 bytes, since the last position counts from zero.
  resume.headers.set("Range", "bytes=1000-");
  const Response rest = send(resume);
  EXPECT_EQ(rest.status, 206);
  EXPECT_EQ(rest.headers.get("Content-Range"),
            "bytes 1000-" + std::to_string(size - 1) + "/" + std::to_string(size));
  EXPECT_EQ(rest.body, whole.substr(1000));

  resume.headers.set("Range", "bytes=" + std::to_string(size) + "-");
  const Response beyond = send(resume);
  EXPECT_EQ(beyond.status, 416);
  EXPECT_EQ(beyond.headers.get("Content-Range"), "bytes */" + std::to_string(size));
}

TEST_F(ContractTest, FaultSwitchesRefuseRangesAndFailHealth) {
  // A second server with its own deployment file, so the switches do not touch the shared one.
  // They are set before the server is built from these options.
  auto options = DemoData::server_options(*folder_ / "faulty.json");
  options.no_range = true;
  options.health_503 = true;
  DevServer faulty(options);
  ASSERT_TRUE(faulty.start().ok);
  EXPECT_EQ(send(Request::get(faulty.origin() + "/health")).status, 503);

  Request resume = Request::get(faulty.origin() + "/files/games/7.zip");
  resume.headers.set("Range", "bytes=1000-");
  // With ranges refused, the Range header is ignored and the complete file comes with status 200.
  // A client that resumes must look at the status before it appends, or it would write the start
  // of the file again.
  const Response whole = send(resume);
  EXPECT_EQ(whole.status, 200);
  EXPECT_FALSE(whole.headers.contains("Content-Range"));
  EXPECT_EQ(whole.body, send(Request::get(url({"files", "games", "7.zip"}))).body);
}

TEST_F(ContractTest, AccountsAndLibrariesSurviveARestart) {
  const std::string username = "trwała";
  {
    // The inner scope ends the first server before the second one starts, so the two never hold
    // the stored state at the same time.
    DevServer first(DemoData::server_options(*folder_ / "first.json"));
    ASSERT_TRUE(first.start().ok);
    const Response reg = send(Request::post_json(first.origin() + "/api/auth/register",
                                                 {{"username", username}, {"password", "kot123"}}));
    ASSERT_EQ(reg.status, 200);
    ASSERT_EQ(send(Request::post_json(net::url_with_segments(first.origin(), {"api", "users", username, "library"}),
                                      {{"gameId", "7"}}),
                   reg.json()->at("token"))
                  .status,
              200);
    http_.close();  // idle kept-alive connections would hold the stop for their time-out
  }
  // The deployment file is a different one, so the account and the library must come from the
  // state that the demo options give both servers. The sign-in also shows that the stored password
  // hash still verifies.
  DevServer second(DemoData::server_options(*folder_ / "second.json"));
  ASSERT_TRUE(second.start().ok);
  const Response login = send(Request::post_json(second.origin() + "/api/auth/login",
                                                 {{"username", username}, {"password", "kot123"}}));
  ASSERT_EQ(login.status, 200);
  const Json entries =
      *send(Request::get(net::url_with_segments(second.origin(), {"api", "users", username, "library"})),
            login.json()->at("token"))
           .json();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["gameId"], "7");
}

TEST_F(ContractTest, CatalogueClientFetchesTheDemoCatalogueOverVerifiedHttps) {
  // The client gets an empty home of its own, so files from an earlier run cannot stand in for the
  // fetch.
  TempDir home;
  zorvex::testing::ConsoleCapture console;
  // Automatic refresh is off, so the test alone decides when the catalogue is fetched and the
  // console line checked below comes from its own call.
  GamesAPI api(GamesAPI::Options{.api_url = server_->origin(), .home = home.path(), .start_auto_refresh = false});
  const auto [online, health] = api.check_server_online();
  EXPECT_TRUE(online);
  EXPECT_EQ(health["discord"], true);
  // The time stamp must be in a form that the launcher's own parser can read, not merely be
  // present.
  EXPECT_TRUE(parse_iso_local(health["timestamp"].get<std::string>()));

  const CataloguePtr games = api.fetch_games(true);
  ASSERT_TRUE(games);
  // The number of demo games is written here and in the console text below, so a change to the
  // demo catalogue has to update both.
  EXPECT_EQ(games->size(), 22u);
  EXPECT_TRUE(console.contains("✅ Pobrano 22 gier")) << console.joined();
  // Looked up by id after the fetch, to show that the fields of a record also arrive and not just
  // the right number of games.
  const GamePtr chess = api.get_game("7");
  ASSERT_TRUE(chess);
  EXPECT_EQ(chess->pegi(), 3);
  EXPECT_EQ(chess->screenshots().size(), 2u);
}

}  // namespace
}  // namespace zorvex::devserver
