#pragma once

#include "client/game_record.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zorvex {

// games_cache.json: {"games": {id: record, ...}, "timestamp": seconds, "version": text, "count": n}.
struct CatalogueDiskCopy {
  std::shared_ptr<Catalogue> games;  // records in file order
  double timestamp = 0;
};

// What a reader may see before the whole file is read: `take` gets the first `count` records as
// soon as they are read (never when the file holds fewer), before the rest is checked.
struct FirstRecords {
  std::size_t count = 0;
  std::function<void(CataloguePtr first)> take;
};

// Reads the file; nothing when it holds no games or no time stamp. Throws std::runtime_error
// with the reason when the file cannot be read or is not such an object.
std::optional<CatalogueDiskCopy> read_catalogue_disk_copy(const std::filesystem::path& file,
                                                          const FirstRecords& first = {});

// The file's text, as write_json_atomic would indent it. Written record by record: an ordered
// object of a hundred thousand games would check each new key against all earlier ones.
std::string catalogue_disk_copy_text(const Catalogue& games, double timestamp);

}  // namespace zorvex
