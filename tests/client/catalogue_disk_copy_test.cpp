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

// The first records reach the reader as soon as they are read, once, in file order; a file
// with fewer gives nothing early, and a damaged end still fails the read as a whole.
TEST(CatalogueDiskCopy, TheFirstRecordsAreHandedOverOnceAsSoonAsTheyAreRead) {
  std::vector<ordered_json> entries;
  for (int i = 0; i < 5; ++i) entries.push_back({{"id", "g" + std::to_string(i)}});
  entries.push_back({{"id", "g1"}, {"name", "again"}});  // a repeated id keeps the count
  const auto games = catalogue_of(entries);
  const std::string text = catalogue_disk_copy_text(*games, 1700000000);
  testing::TempDir home;

  struct Case {
    std::size_t count;
    std::string file_text;
    std::vector<std::string> first_ids;  // empty: none handed over
    bool read;
  };
  const std::string repeated = [&] {
    // The repeated id after the first three, written by hand: the writer keeps one record an id.
    std::string with_repeat = text;
    with_repeat.insert(with_repeat.find("\n  },\n  \"timestamp\""),
                       ",\n    \"g1\": {\"id\": \"g1\", \"name\": \"znowu\"}");
    return with_repeat;
  }();
  const std::vector<Case> cases = {
      {3, text, {"g0", "g1", "g2"}, true},
      {5, repeated, {"g0", "g1", "g2", "g3", "g4"}, true},
      {6, text, {}, true},
      {2, text.substr(0, text.size() - 20), {"g0", "g1"}, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(write_text_atomic(home / "games_cache.json", c.file_text).ok);
    int handed = 0;
    std::vector<std::string> first_ids;
    const FirstRecords first{.count = c.count, .take = [&](CataloguePtr first_games) {
      ++handed;
      for (const auto& game : *first_games) first_ids.push_back(game->id());
    }};
    std::optional<CatalogueDiskCopy> copy;
    bool threw = false;
    try {
      copy = read_catalogue_disk_copy(home / "games_cache.json", first);
    } catch (const std::runtime_error&) {
      threw = true;
    }
    EXPECT_EQ(first_ids, c.first_ids) << c.count;
    EXPECT_EQ(handed, c.first_ids.empty() ? 0 : 1) << c.count;
    EXPECT_EQ(copy.has_value() && !threw, c.read) << c.count;
    if (copy) EXPECT_EQ(copy->games->size(), 5u);
  }

  // A file longer than the part read first: the first records come from that part, the rest
  // is read whole all the same.
  std::vector<ordered_json> many;
  for (int i = 0; i < 150; ++i)
    many.push_back({{"id", "m" + std::to_string(i)}, {"description", std::string(8000, 'o')}});
  const std::string long_text = catalogue_disk_copy_text(*catalogue_of(many), 1700000000);
  ASSERT_GT(long_text.size(), 1u << 20);
  ASSERT_TRUE(write_text_atomic(home / "games_cache.json", long_text).ok);
  std::vector<std::string> first_ids;
  const auto copy = read_catalogue_disk_copy(
      home / "games_cache.json", {.count = 3, .take = [&](CataloguePtr first_games) {
                                    for (const auto& game : *first_games)
                                      first_ids.push_back(game->id());
                                  }});
  EXPECT_EQ(first_ids, (std::vector<std::string>{"m0", "m1", "m2"}));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->games->size(), 150u);
  EXPECT_EQ(copy->games->games().back()->id(), "m149");
}

}  // namespace
}  // namespace zorvex
