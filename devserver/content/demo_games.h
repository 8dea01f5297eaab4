#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace zorvex::devserver {

// Where a game's catalogue record says its archive can be fetched. The last two leave the
// record without an address, so the launcher must ask "/games/{id}/download".
enum class DownloadStyle {
  DownloadUrl,          // `downloadUrl`
  DownloadUrlSnake,     // `download_url`
  FileUrl,              // `fileUrl`
  DiscordAttachment,    // `discordAttachment.url`
  EndpointUrl,          // only "/games/{id}/download", answering {"url"}
  EndpointDownloadUrl,  // only "/games/{id}/download", answering {"downloadUrl"}
};

// How the record gives the archive's MD5.
enum class DigestStyle { Checksum, Md5, ChecksumUpper };

// One game of the demo catalogue. `record` holds the catalogue fields as they are sent (some
// left out on purpose, some of unusual types); the server adds sizes, addresses, digests and
// screenshots from the generated files.
struct DemoGame {
  nlohmann::ordered_json record;
  int screenshots = 0;  // 0: the record has no `screenshots`
  bool lists_size = true;  // false: the record has neither `size` nor `size_mb`
  DownloadStyle download = DownloadStyle::DownloadUrl;
  DigestStyle digest = DigestStyle::Checksum;
  std::uint64_t asset_bytes = 0;  // a compressible data file, so that sizes look like a game's
  std::uint64_t large_bytes = 0;  // > 0: incompressible data; generated only on request
  // > 0: a newer build of the game, whose update brings an update pack of this many bytes.
  std::uint64_t update_bytes = 0;

  std::string id() const;  // the text form of `record["id"]`
  std::string name() const;
  bool large() const { return large_bytes > 0; }
};

const std::vector<DemoGame>& demo_games();

// The next version after `version`: its last dotted part one higher ("1.2.0" gives "1.2.1"), or
// ".1" appended when that part is not a number ("2.0-beta" gives "2.0-beta.1").
std::string next_version(const std::string& version);

// The newer build of `game`: the next version, with an update pack. Its update brings
// update_build_files(), which the stand-in's update script copies into the game's folder.
DemoGame newer_build(const DemoGame& game);

}  // namespace zorvex::devserver
