/*
 * Pins down how a game entry from the server becomes a GameRecord and how a Catalogue stores such
 * records. normalised() fills in defaults and repairs values, while the plain constructor keeps
 * the JSON as it is for reading a disk copy back. Catalogue then holds shared, immutable records
 * by id text in the order of their first put, and its name search has to follow later puts and
 * copies.
 */
#include "client/game_record.h"

#include <gtest/gtest.h>

namespace zorvex {
namespace {

using nlohmann::ordered_json;

// Text that is no number gives price 0, while the text "18" is read as the number 18. The
// remaining checks are the defaults for fields the entry leaves out.
TEST(GameRecord, NormalisationFillsDefaultsAndAppliesTheFourRules) {
  const auto record = GameRecord::normalised(
      ordered_json::parse(R"({"id": "a", "name": "X", "price": "abc", "pegi": "18"})"));
  EXPECT_EQ(record.price(), 0);
  EXPECT_EQ(record.pegi(), 18);
  EXPECT_EQ(record.publisher(), "Nieznany");
  EXPECT_EQ(record.color(), generated_color("X"));
  EXPECT_EQ(record.icon(), "🎮");
  EXPECT_EQ(record.description(), "Brak opisu");
  EXPECT_EQ(record.version(), "1.0");
  EXPECT_EQ(record.size(), "Nieznany");
  EXPECT_EQ(record.release_date(), "Brak");
  EXPECT_EQ(record.rating(), "Brak oceny");
  EXPECT_EQ(record.language(), "Polski/Angielski");
  EXPECT_TRUE(record.screenshots().empty());
  EXPECT_EQ(record.text("downloadUrl"), "");
  // Checked separately because price() compares equal to 0 either way: the stored value must be a
  // float, not an integer, even when it was a fallback.
  EXPECT_EQ(record.to_json()["price"].type(), ordered_json::value_t::number_float);
}

TEST(GameRecord, ServerValuesWinAndUnknownFieldsSurvive) {
  struct Case {
    const char* entry;
    const char* field;
    ordered_json expected;
  };
  // Values sent are kept unless a rule replaces them. An empty publisher takes the developer's
  // name, pegi 16.7 is cut to 16 and unreadable pegi text becomes 12. Prices of 1e308, -5 and
  // "2e7" become 0, while 999999.99 stays. A null icon remains null, so defaults fill missing
  // fields there and not null ones.
  const Case cases[] = {
      {R"({"id": 7})", "id", 7},
      {R"({"id": "c", "color": "#123456"})", "color", "#123456"},
      {R"({"id": "d", "developer": "Studio", "publisher": ""})", "publisher", "Studio"},
      {R"({"id": "e", "price": "19.99"})", "price", 19.99},
      {R"({"id": "f", "price": null})", "price", 0.0},
      {R"({"id": "g", "pegi": 16.7})", "pegi", 16},
      {R"({"id": "h", "pegi": "dla wszystkich"})", "pegi", 12},
      {R"({"id": "i", "icon": null})", "icon", nullptr},
      {R"({"id": "j", "md5": "ABC", "extra": {"a": 1}})", "extra", ordered_json{{"a", 1}}},
      {R"({"id": "k", "name": ""})", "color", "#7c4dff"},
      {R"({"id": "l", "price": 1e308})", "price", 0.0},
      {R"({"id": "m", "price": -5})", "price", 0.0},
      {R"({"id": "n", "price": "2e7"})", "price", 0.0},
      {R"({"id": "o", "price": 999999.99})", "price", 999999.99},
  };
  for (const auto& c : cases) {
    const auto record = GameRecord::normalised(ordered_json::parse(c.entry));
    EXPECT_EQ(record.to_json()[c.field], c.expected) << c.entry;
  }
  // The JSON keeps the number 7, as the first case shows, while id() gives its text form.
  EXPECT_EQ(GameRecord::normalised(ordered_json::parse(R"({"id": 7})")).id(), "7");
}

TEST(GameRecord, DisplayTextsLoseReversingControlsButTheIdStaysAsSent) {
  // As a disk copy holds it: not normalised again.
  const GameRecord record(ordered_json::parse(
      R"({"id": "a\u202Eb", "name": "\u202Eexe.live", "developer": "Stu\u2067dio", "price": 1e308})"));
  // The U+202E at the start of the name and the U+2067 inside the developer are gone on reading,
  // since such characters would reorder the text around them on screen.
  EXPECT_EQ(record.name(), "exe.live");
  EXPECT_EQ(record.developer(), "Studio");
  // Identity needs the exact characters: stripping them here would make the id differ from the one
  // the server knows.
  EXPECT_EQ(record.id(), "a\u202Eb");
  // The record skipped normalised(), so price() itself has to turn the out-of-range 1e308 into 0.
  EXPECT_EQ(record.price(), 0);
}

// The MD5 of "abc" begins with 900150, which becomes the colour. An empty name gets a fixed colour
// instead of its hash, which would begin with d41d8c.
TEST(GameRecord, GeneratedColourIsTheStartOfTheNamesMd5) {
  EXPECT_EQ(generated_color("abc"), "#900150");
  EXPECT_EQ(generated_color(""), "#7c4dff");
}

TEST(GameRecord, PackedFormGivesBackEveryFieldWithItsTypeAndOrder) {
  // A disk copy writes to_json() and reads it back as it is: nothing may change on the way.
  const char* const entries[] = {
      R"({"id": "a", "name": "Łódź – gra", "price": 19.99, "pegi": 16, "size_mb": 0})",
      R"({"id": 7, "version": "1.0", "rating": 4.5, "installed": true, "beta": false, "x": null})",
      R"({"id": 18446744073709551615, "count": -9223372036854775808, "big": 1e300})",
      R"({"zzz": 1, "id": "b", "screenshots": ["s/1.png", ""], "discordAttachment": {"url": "u"}})",
      R"({"id": "c", "description": "Brak opisu", "name": "c", "extra": [[], {}], "": "pusty klucz"})",
      R"({})",
  };
  for (const char* entry : entries) {
    const ordered_json original = ordered_json::parse(entry);
    const GameRecord record(original);
    // Comparing the dumped text also catches a changed field order. The entry with
    // 18446744073709551615 and -9223372036854775808 sits at the ends of the 64-bit integer range,
    // where a detour through double would lose digits.
    EXPECT_EQ(record.to_json().dump(), original.dump()) << entry;
    for (const auto& [key, value] : original.items()) {
      ASSERT_TRUE(record.field(key)) << key;
      EXPECT_EQ(record.field(key)->type(), value.type()) << key;
    }
  }
  EXPECT_EQ(GameRecord(ordered_json::parse(entries[1])).id(), "7");
  EXPECT_EQ(GameRecord(ordered_json::parse(entries[2])).text("big"), "1e+300");
  // The entry lists two screenshots; the empty one is left out on reading, though to_json() still
  // returns it.
  EXPECT_EQ(GameRecord(ordered_json::parse(entries[3])).screenshots(), std::vector<std::string>{"s/1.png"});
  EXPECT_FALSE(GameRecord(ordered_json::parse(entries[0])).has("md5"));
  // JSON that is not an object yields a record without fields rather than an error.
  EXPECT_EQ(GameRecord(ordered_json::array({1, 2})).to_json(), ordered_json::object());
}

TEST(Catalogue, ReplacedRecordKeepsItsPlace) {
  Catalogue catalogue;
  for (const char* entry : {R"({"id": "a", "name": "1"})", R"({"id": "b"})", R"({"id": "a", "name": "2"})"})
    catalogue.put(std::make_shared<const GameRecord>(GameRecord::normalised(ordered_json::parse(entry))));
  // Three puts with ids a, b, a leave two records, and index 0 now holds the later "a".
  ASSERT_EQ(catalogue.size(), 2u);
  EXPECT_EQ(catalogue.games()[0]->name(), "2");
  EXPECT_EQ(catalogue.find("b")->id(), "b");
  EXPECT_EQ(catalogue.find("z"), nullptr);
}

// The names searched are those of the records the catalogue holds now: a record put after a
// search, replacing another or added, is searched by its own name, and a copy that goes its
// own way does not change the original's.
TEST(Catalogue, LowerNamesFollowTheRecordsPutAfterASearch) {
  const auto record = [](const char* id, const char* name) {
    return std::make_shared<const GameRecord>(GameRecord::normalised({{"id", id}, {"name", name}}));
  };
  Catalogue catalogue;
  catalogue.put(record("a", "Łódź"));
  catalogue.put(record("b", "ŁÓDKA"));
  // The result lists positions in games(), not ids. The text "łód" finds "ŁÓDKA", so lowering
  // covers Polish letters as well as ASCII.
  EXPECT_EQ(catalogue.lower_names().containing("łód"), (std::vector<std::uint32_t>{0, 1}));
  // Copied after a search, so anything the search prepared exists already and must not tie the two
  // catalogues together.
  Catalogue copy = catalogue;
  catalogue.put(record("a", "Żaglówka"));
  catalogue.put(record("c", "Kajak"));
  // Position 0 was "Łódź" at the first search and is now "Żaglówka", so only "ŁÓDKA" at position 1
  // still matches.
  EXPECT_EQ(catalogue.lower_names().containing("łód"), (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(catalogue.lower_names().containing("ż"), (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(catalogue.lower_names().containing("kajak"), (std::vector<std::uint32_t>{2}));
  EXPECT_EQ(copy.lower_names().containing("łód"), (std::vector<std::uint32_t>{0, 1}));
  copy.put(record("d", "Łódź podwodna"));
  // The copy still has both original names and gains a third match at position 2, while the
  // original below keeps its single match.
  EXPECT_EQ(copy.lower_names().containing("łód"), (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(catalogue.lower_names().containing("łód"), (std::vector<std::uint32_t>{1}));
}

TEST(Catalogue, FindsEveryRecordOfALargeCatalogueByIdText) {
  Catalogue catalogue;
  // A lookup before the first put must cope with an empty catalogue.
  EXPECT_EQ(catalogue.find("0"), nullptr);
  constexpr int COUNT = 5000;
  for (int i = 0; i < COUNT; ++i)  // numbers and their text form are the same id
    catalogue.put(std::make_shared<const GameRecord>(
        GameRecord::normalised(i % 2 ? ordered_json{{"id", i}} : ordered_json{{"id", std::to_string(i)}})));
  // Id 10 is already present, so this replaces its record: the size stays at 5000 and position 10
  // keeps its place.
  catalogue.put(std::make_shared<const GameRecord>(
      GameRecord::normalised({{"id", "10"}, {"name", "Nowa"}})));
  ASSERT_EQ(catalogue.size(), static_cast<std::size_t>(COUNT));
  for (int i = 0; i < COUNT; ++i) ASSERT_EQ(catalogue.games()[i]->id(), std::to_string(i));
  // The odd step alternates between even and odd ids (0, 97, 194), so both the text and the number
  // form are looked up.
  for (int i = 0; i < COUNT; i += 97) EXPECT_EQ(catalogue.find(std::to_string(i))->id(), std::to_string(i));
  EXPECT_EQ(catalogue.find("10")->name(), "Nowa");
  EXPECT_EQ(catalogue.find("5000"), nullptr);
}

}  // namespace
}  // namespace zorvex
