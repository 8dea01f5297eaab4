#include "client/catalogue_disk_copy.h"

#include "core/json_file.h"
#include "core/version.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace zorvex {
namespace {

using nlohmann::ordered_json;

std::shared_ptr<Catalogue> catalogue_of(const std::vector<ordered_json>& entries) {
  auto catalogue = std::make_shared<Catalogue>();
  for (const auto& entry : entries)
    catalogue->put(std::make_shared<const GameRecord>(GameRecord::normalised(entry)));
  return catalogue;
}

// The document a plain ordered object would make of the catalogue.
ordered_json document_of(const Catalogue& games, double timestamp) {
  ordered_json records = ordered_json::object();
  for (const auto& game : games) records[game->id()] = game->to_json();
  return {{"games", records}, {"timestamp", timestamp}, {"version", std::string(VERSION)},
          {"count", games.size()}};
}

TEST(CatalogueDiskCopy, TextIsWhatTheJsonWriterWritesAndReadsBackTheSame) {
  const auto full = catalogue_of({
      {{"id", "a"}, {"name", "Łódź\nnocą"}, {"screenshots", {"s/1.png"}}},
      {{"id", 7}, {"discordAttachment", {{"url", "u"}, {"nested", {1, {{"x", ordered_json::array()}}}}}}},
      {{"id", "b\"c"}, {"price", 19.5}},
  });
  for (const auto& games : {full, std::make_shared<Catalogue>()}) {
    testing::TempDir home;
    ASSERT_TRUE(write_json_atomic(home / "expected.json", document_of(*games, 1700000000.25)).ok);
    std::ifstream in(home / "expected.json");
    std::stringstream expected;
    expected << in.rdbuf();
    const std::string text = catalogue_disk_copy_text(*games, 1700000000.25);
    EXPECT_EQ(text, expected.str());
    if (games->empty()) continue;

    ASSERT_TRUE(write_text_atomic(home / "games_cache.json", text).ok);
    const auto copy = read_catalogue_disk_copy(home / "games_cache.json");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->timestamp, 1700000000.25);
    ASSERT_EQ(copy->games->size(), games->size());
    for (std::size_t i = 0; i < games->size(); ++i)
      EXPECT_EQ(copy->games->games()[i]->to_json(), games->games()[i]->to_json());
  }
}

}  // namespace
}  // namespace zorvex
