/*
 * Checks how release notes are fetched, how their dates and change types are shown, and how
 * versions already read are recorded. The fetch cases each run against their own fake HTTPS
 * server. Since fetch answers a failure with an empty result, the printed console line is what
 * tells one failure from another, and the tests check both.
 */
#include "client/whats_new.h"

#include "core/json_file.h"
#include "support/console_capture.h"
#include "support/file_text.h"
#include "support/fake_https_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

namespace zorvex {
namespace {

using Json = nlohmann::ordered_json;
using testing::ConsoleCapture;
using testing::FakeHttpsServer;

// The two entries name their date differently, release_date and date, and some changes lack a
// title or a type.
const Json ENTRIES = Json::parse(R"({"success": true, "entries": [
  {"version": "12.0.0", "release_date": "2024-03-05T10:00:00Z",
   "changes": [{"type": "new", "title": "Radio"}, {"type": "docs"}]},
  {"version": "11.3.6", "date": "2024-01-02", "changes": [{"title": "Poprawki"}]}]})");

TEST(WhatsNewClient, FindsTheVersionElseTheNewestAndSaysWhyWhenNothingIsUsable) {
  struct Case {
    const char* what;
    int status;
    std::string body;
    const char* version;
    std::optional<std::string> found;  // the entry's version
    const char* line;
  };
  // A version that is not listed falls back to the newest entry, so 11.0.0 gets 12.0.0. The four
  // cases after that all give no entry and differ only in the line printed.
  const std::vector<Case> cases = {
      {"the running version is listed", 200, ENTRIES.dump(), "11.3.6", "11.3.6", "✅ Znaleziono wpis dla wersji 11.3.6"},
      {"only a newer one is listed", 200, ENTRIES.dump(), "11.0.0", "12.0.0", "⚠️ Nie znaleziono wersji 11.0.0, używam najnowszej"},
      {"a server error", 500, "{}", "11.3.6", std::nullopt, "⚠️ Błąd API: 500"},
      {"success false", 200, R"({"success": false, "entries": []})", "11.3.6", std::nullopt, "⚠️ API zwróciło success=false"},
      {"no entries", 200, R"({"success": true, "entries": []})", "11.3.6", std::nullopt, "⚠️ Brak wpisów w API"},
      {"no JSON", 200, "<html>", "11.3.6", std::nullopt, "⚠️ Błąd parsowania JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHttpsServer server;
    // Starting from "none" makes the empty string expected below prove two things: the handler
    // ran, and the request carried no Authorization header.
    std::string authorization = "none";
    server.routes().Get("/api/whatsnew/", [&](const httplib::Request& req, httplib::Response& res) {
      authorization = req.get_header_value("Authorization");
      res.status = c.status;
      res.set_content(c.body, "application/json");
    });
    server.start();
    // The fake server's certificate comes from its own CA, which has to be set before fetch
    // connects.
    net::set_ca_bundle(FakeHttpsServer::ca_file());
    // One capture per case, so a line printed for an earlier case cannot satisfy this one.
    ConsoleCapture console;
    const auto entry = WhatsNewClient(server.origin()).fetch(c.version);
    EXPECT_EQ(entry ? std::optional<std::string>((*entry)["version"]) : std::nullopt, c.found);
    EXPECT_TRUE(console.contains(c.line)) << console.joined();
    EXPECT_EQ(authorization, "");
  }
  ConsoleCapture console;
  // Nothing is expected to listen on port 1, so the connection itself fails, which has a line of
  // its own apart from HTTP errors.
  EXPECT_FALSE(WhatsNewClient("https://127.0.0.1:1").fetch("11.3.6"));
  EXPECT_TRUE(console.contains("🔌 Brak połączenia z serwerem"));
}

TEST(WhatsNew, ReleaseDatesTypesAndTheFallback) {
  struct Case {
    Json entry;
    std::optional<std::string> shown;
  };
  // The date may stand under any of three keys. Only the part before T counts, and the day stays
  // as written, whatever the offset. Text that is no valid date is shown as it is, so month 13
  // comes out as 2024-13-40, while "Nieznana" or no date at all shows nothing.
  for (const Case& c : std::vector<Case>{
           {{{"release_date", "2024-03-05T10:00:00Z"}}, "05.03.2024"},
           {{{"date", "2024-12-31"}}, "31.12.2024"},
           {{{"createdAt", "2025-01-07T23:59:59+02:00"}}, "07.01.2025"},
           {{{"release_date", "Marzec 2024"}}, "Marzec 2024"},
           {{{"release_date", "2024-13-40T10:00"}}, "2024-13-40"},
           {{{"release_date", "Nieznana"}}, std::nullopt},
           {Json::object(), std::nullopt},
       }) {
    SCOPED_TRACE(c.entry.dump());
    EXPECT_EQ(whats_new_release_date(c.entry), c.shown);
  }
  EXPECT_EQ(change_style("fixed").icon, "🔧");
  EXPECT_EQ(change_style("fixed").color, "warning");
  // "docs" has no style of its own and gets the general one.
  EXPECT_EQ(change_style("docs").icon, "📌");
  EXPECT_EQ(change_style("docs").color, "text");

  // tm_year counts from 1900 and tm_mon from 0, so this is 9 January 2026. mktime reads it as
  // local time, and noon keeps the date the same even if the hour shifts by one.
  std::tm day{};
  day.tm_year = 2026 - 1900;
  day.tm_mon = 0;
  day.tm_mday = 9;
  day.tm_hour = 12;
  const Json fallback = whats_new_fallback("11.3.6", std::chrono::system_clock::from_time_t(std::mktime(&day)));
  EXPECT_EQ(fallback, Json::parse(R"({"version": "11.3.6", "changes": [], "release_date": "2026-01-09", "fallback": true})"));
}

TEST(WhatsNew, AVersionIsRecordedOnceInTheOrderFirstShown) {
  testing::TempDir home;
  const auto file = home / "whatsnew_read.json";
  // The repeated 11.3.6 must neither be added again nor move behind 12.0.0.
  for (const char* version : {"11.3.6", "12.0.0", "11.3.6"}) record_whats_new_read(file, version);
  const JsonRead read = read_json_file(file);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.value, Json::parse(R"({"read_versions": ["11.3.6", "12.0.0"]})"));
  // Looks at the raw text, because the parsed value would not show the indentation.
  EXPECT_NE(testing::read_file(file).find("\n  \"read_versions\""), std::string::npos);

  // A damaged file must lead to a printed warning; an exception leaving the call would fail the
  // test.
  std::ofstream(file) << "{uszkodzony";
  ConsoleCapture console;
  record_whats_new_read(file, "12.1.0");
  EXPECT_TRUE(console.contains("⚠️ Błąd zapisu stanu 'Co nowego':"));
}

}  // namespace
}  // namespace zorvex
