/*
 * Asks the launcher server for its release entries, picks the one to show, builds a substitute
 * entry, turns an entry's date and change types into display values, and keeps the list of
 * versions already shown. Entries stay raw JSON all the way, so a field's type is checked before
 * its value is used. A failed request, an unusable answer or a file error ends in a console line
 * and an early return.
 */
#include "client/whats_new.h"

#include "core/console.h"
#include "core/json_file.h"
#include "core/stack_trace.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <cstdio>

namespace zorvex {
namespace {

using Json = nlohmann::ordered_json;

// A missing key and a value that is no string both give empty text, so callers need only one test.
std::string text_at(const Json& entry, const char* key) {
  const auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Accepts "YYYY-MM-DD" alone or followed by "T" or a space; what comes after that separator is not
// looked at.
bool is_date(std::string_view text) {
  int year = 0;
  unsigned month = 0, day = 0;
  // The length test comes first, so the fixed positions below exist. The dashes are checked as
  // well because sscanf also takes shorter numbers: "2024-1-05x" scans as three values but has no
  // dash at position 7.
  if (text.size() < 10 || std::sscanf(std::string(text.substr(0, 10)).c_str(), "%4d-%2u-%2u", &year, &month, &day) != 3 ||
      text[4] != '-' || text[7] != '-')
    return false;
  if (text.size() > 10 && text[10] != 'T' && text[10] != ' ') return false;
  // Rejects days the calendar does not have, such as 2023-02-29.
  return std::chrono::year_month_day{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)}.ok();
}

}  // namespace

WhatsNewClient::WhatsNewClient(std::string api_url) : api_url_(std::move(api_url)) {}

std::optional<WhatsNewEntry> WhatsNewClient::fetch(const std::string& version) {
  try {
    net::Request request = net::Request::get(api_url_ + "/api/whatsnew/");
    request.with_timeouts(TIMEOUT, TIMEOUT);
    const net::Response response = http_.send(request);
    switch (response.transport) {
      case net::FailureKind::None:
        break;
      case net::FailureKind::ConnectTimeout:
      case net::FailureKind::ReadTimeout:
        console::line("⏱️ Timeout pobierania Co nowego");
        return std::nullopt;
      case net::FailureKind::Connection:
        console::line("🔌 Brak połączenia z serwerem");
        return std::nullopt;
      default:
        console::print("⚠️ Błąd pobierania Co nowego: {}", response.error);
        return std::nullopt;
    }
    if (response.status != 200) {
      console::print("⚠️ Błąd API: {}", response.status);
      return std::nullopt;
    }
    const auto json = response.json();
    if (!json) {
      console::line("⚠️ Błąd parsowania JSON: odpowiedź nie jest poprawnym JSON");
      return std::nullopt;
    }
    // is_object() must come first, since value() throws on anything else. It also throws when
    // "success" is no boolean, which the handler below turns into an empty result.
    if (!json->is_object() || !json->value("success", false)) {
      console::line("⚠️ API zwróciło success=false");
      return std::nullopt;
    }
    const auto entries = json->find("entries");
    if (entries == json->end() || !entries->is_array() || entries->empty()) {
      console::line("⚠️ Brak wpisów w API");
      return std::nullopt;
    }
    // The first entry whose version text is exactly equal wins; elements that are no objects are
    // skipped.
    for (const Json& entry : *entries) {
      if (entry.is_object() && text_at(entry, "version") == version) {
        const auto changes = entry.find("changes");
        console::print("✅ Znaleziono wpis dla wersji {}", version);
        console::print("   Zmiany: {}", changes != entry.end() && changes->is_array() ? changes->size() : 0);
        return entry;
      }
    }
    // The list was found non-empty above, so front() is valid. Taking it as the newest relies on
    // the server listing the latest release first.
    const Json& newest = entries->front();
    if (!newest.is_object()) {
      console::line("⚠️ Brak wpisów w API");
      return std::nullopt;
    }
    console::print("⚠️ Nie znaleziono wersji {}, używam najnowszej", version);
    console::print("   Najnowsza wersja: {}", text_at(newest, "version"));
    // The caller may thus get an entry whose version differs from the one it asked for.
    return newest;
  } catch (const std::exception& e) {
    console::print("⚠️ Błąd pobierania Co nowego: {}", e.what());
    console::print_stack_trace();
    return std::nullopt;
  }
}

WhatsNewEntry whats_new_fallback(const std::string& version, std::chrono::system_clock::time_point now) {
  const std::time_t when = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&when, &local);
  // Ten characters of date and the terminating zero.
  char date[11];
  std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  return {{"version", version}, {"changes", Json::array()}, {"release_date", date}, {"fallback", true}};
}

std::optional<std::string> whats_new_release_date(const WhatsNewEntry& entry) {
  std::string text;
  // The first key with non-empty text wins, so a `release_date` that is null or a number falls
  // through to `date`.
  for (const char* key : {"release_date", "date", "createdAt"}) {
    text = text_at(entry, key);
    if (!text.empty()) break;
  }
  if (text.empty() || text == "Nieznana") return std::nullopt;
  // "2024-03-07T10:00" becomes "07.03.2024".
  if (is_date(text)) return fmt::format("{}.{}.{}", text.substr(8, 2), text.substr(5, 2), text.substr(0, 4));
  // Reached by text that is_date refused: "2024-13-01T08:00" gives "2024-13-01".
  const auto t = text.find('T');
  return t == std::string::npos ? text : text.substr(0, t);
}

// The match is exact and case-sensitive, so "New" gets the default style. The views point at
// string literals and stay valid for the whole run.
ChangeStyle change_style(std::string_view type) {
  struct Row {
    std::string_view type;
    ChangeStyle style;
  };
  static constexpr std::array<Row, 9> ROWS{{
      {"new", {"🆕", "success"}},
      {"improved", {"⬆️", "accent"}},
      {"fixed", {"🔧", "warning"}},
      {"removed", {"🗑️", "danger"}},
      {"security", {"🔒", "accent2"}},
      {"feature", {"✨", "success"}},
      {"bugfix", {"🐛", "warning"}},
      {"performance", {"⚡", "accent2"}},
      {"ui", {"🎨", "accent"}},
  }};
  for (const Row& row : ROWS)
    if (row.type == type) return row.style;
  return {"📌", "text"};
}

void record_whats_new_read(const std::filesystem::path& file, const std::string& version) {
  const JsonRead read = read_json_file(file);
  // A file that exists but cannot be read is left as it is; going on would replace the recorded
  // versions with a list of one.
  if (!read.ok && !read.missing) {
    console::print("⚠️ Błąd zapisu stanu 'Co nowego': {}", read.error);
    return;
  }
  // Other keys of an existing object are kept and written back.
  Json state = read.ok && read.value.is_object() ? read.value : Json::object();
  if (!state.contains("read_versions") || !state["read_versions"].is_array())
    state["read_versions"] = Json::array();
  Json& versions = state["read_versions"];
  // A version already listed returns before the write, which keeps the list free of duplicates and
  // in its first-shown order.
  if (std::find(versions.begin(), versions.end(), Json(version)) != versions.end()) return;
  versions.push_back(version);
  const FileResult written = write_json_atomic(file, state);
  if (!written.ok) console::print("⚠️ Błąd zapisu stanu 'Co nowego': {}", written.error);
}

}  // namespace zorvex
