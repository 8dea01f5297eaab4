/*
 * Turns prepared demo games into the JSON records a client receives, adding to a copy of each
 * game's own record the fields its styles ask for. The constructor builds the records once and
 * later lookups only read them, while download answers are put together on each call. The content
 * is held by reference, so it must outlive the catalogue.
 */
#include "content/demo_catalogue.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace zorvex::devserver {
namespace {

using Json = nlohmann::ordered_json;
constexpr double MiB = 1024.0 * 1024.0;

// std::toupper is undefined for negative values, hence the unsigned char parameter.
std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

Json record_of(const PreparedGame& prepared, const std::string& origin, const std::string& url) {
  const DemoGame& game = *prepared.game;
  Json record = game.record;
  if (game.lists_size) {
    // 1,300,000 bytes are about 1.2398 MiB, so "size" becomes "1.2 MB" and "size_mb" becomes 1.24.
    const double mb = static_cast<double>(prepared.installed_bytes) / MiB;
    record["size"] = fmt::format("{:.1f} MB", mb);
    record["size_mb"] = std::round(mb * 100) / 100;
  }
  if (game.screenshots > 0) {
    Json shots = Json::array();
    for (const auto& name : prepared.screenshot_names)
      shots.push_back(origin + "/files/screenshots/" + name);
    record["screenshots"] = shots;
  }
  switch (game.download) {
    case DownloadStyle::DownloadUrl: record["downloadUrl"] = url; break;
    case DownloadStyle::DownloadUrlSnake: record["download_url"] = url; break;
    case DownloadStyle::FileUrl: record["fileUrl"] = url; break;
    case DownloadStyle::DiscordAttachment:
      record["discordAttachment"] = {{"url", url}, {"filename", prepared.archive_name}};
      break;
    // These styles leave the address out of the record; download_answer supplies it.
    case DownloadStyle::EndpointUrl:
    case DownloadStyle::EndpointDownloadUrl: break;
  }
  switch (game.digest) {
    case DigestStyle::Checksum: record["checksum"] = prepared.md5; break;
    case DigestStyle::Md5: record["md5"] = prepared.md5; break;
    case DigestStyle::ChecksumUpper: record["checksum"] = upper(prepared.md5); break;
  }
  return record;
}

}  // namespace

DemoCatalogue::DemoCatalogue(const DemoContent& content, std::string origin)
    : content_(content), origin_(std::move(origin)) {
  for (const PreparedGame& game : content_.games())
    records_.push_back(record_of(game, origin_, archive_url(game)));
}

std::string DemoCatalogue::archive_url(const PreparedGame& game) const {
  return origin_ + "/files/games/" + game.archive_name;
}

// The pointer leads into records_ and lives as long as the catalogue; an id that was not prepared
// gives null.
const Json* DemoCatalogue::find(std::string_view id) const {
  // The records are in the order of the content's games.
  const auto& games = content_.games();
  for (std::size_t i = 0; i < games.size(); ++i)
    if (games[i].game->id() == id) return &records_[i];
  return nullptr;
}

// Works for a prepared game of any style; those other than EndpointDownloadUrl get the "url" key.
std::optional<Json> DemoCatalogue::download_answer(std::string_view id) const {
  const PreparedGame* game = content_.find(id);
  if (!game) return std::nullopt;
  const char* key = game->game->download == DownloadStyle::EndpointDownloadUrl ? "downloadUrl" : "url";
  return Json{{key, archive_url(*game)}};
}

}  // namespace zorvex::devserver
