#pragma once

#include "net/http_client.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zorvex {

// One release's entry of "/api/whatsnew/": `version`, `changes` (each `type`, `title`,
// `description`), `release_date` (else `date`, else `createdAt`); a fallback entry has
// `fallback` true.
using WhatsNewEntry = nlohmann::ordered_json;

// The launcher server's list of changes. Blocking: runs on a worker.
class WhatsNewClient {
 public:
  static constexpr std::chrono::seconds TIMEOUT{5};

  explicit WhatsNewClient(std::string api_url);

  // The entry of `version`, else the newest one; nothing (after a console line that says why)
  // when the server gives nothing usable. A plain request: no authorization, no launcher agent.
  std::optional<WhatsNewEntry> fetch(const std::string& version);

 private:
  std::string api_url_;
  net::HttpClient http_;
};

// The entry shown when the server gives none: the version, no changes, today's date.
WhatsNewEntry whats_new_fallback(const std::string& version, std::chrono::system_clock::time_point now);

// The release date as "DD.MM.YYYY"; a text that is no date as it is (the part before "T" when it
// has one); nothing when there is none or it is "Nieznana".
std::optional<std::string> whats_new_release_date(const WhatsNewEntry& entry);

struct ChangeStyle {
  std::string_view icon;
  std::string_view color;  // a key of the palette
};
// "new" → "🆕" in `success`, ...; any other type "📌" in `text`.
ChangeStyle change_style(std::string_view type);

// whatsnew_read.json: the versions whose window was shown, in the order first shown. Failures
// print "⚠️ Błąd zapisu stanu 'Co nowego': {error}".
void record_whats_new_read(const std::filesystem::path& file, const std::string& version);

}  // namespace zorvex
