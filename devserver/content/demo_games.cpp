/*
 * Builds the fixed table of demo games and derives newer builds from its entries. The table is
 * made on the first call of demo_games() and then handed out by const reference, so callers share
 * one copy. Each row pairs a catalogue record, kept as JSON, with the settings that steer the
 * generated files and how the record presents them. newer_build() leaves the table alone: it
 * copies an entry, lets next_version() raise the copy's version and gives it an update pack for
 * the archive code to write.
 */
#include "content/demo_games.h"

namespace zorvex::devserver {
namespace {

using Json = nlohmann::ordered_json;
// Both units are 64-bit, so the sizes in the table are too: 600 * MiB is 629145600 bytes.
constexpr std::uint64_t MiB = 1024 * 1024;
constexpr std::uint64_t KiB = 1024;
// Enough to move a demo game's size past the launcher's 5 % threshold.
constexpr std::uint64_t UPDATE_PACK_BYTES = 2 * MiB;

// The rows are filled by position, in the member order of DemoGame: record, screenshots,
// lists_size, download, digest, asset_bytes, large_bytes. Moving a member or inserting one among
// them shifts the values of every row. update_bytes is not given, so it stays 0 and marks each
// entry as the ordinary build.
std::vector<DemoGame> make_demo_games() {
  using D = DownloadStyle;
  using H = DigestStyle;
  // Types and optional fields vary between rows, so code that reads a record must expect both
  // forms: id is the number 7 in one row and text elsewhere, price is the text "24.99" once,
  // rating can be 4.6 or "9/10", and pegi can be 7, "16", "brak" or absent. The id, name, version
  // and price are in every row. The last two rows set large_bytes instead of asset_bytes, so
  // large() is true just for them.
  return {
      {Json{{"id", "gwiezdny-kurier"}, {"name", "Gwiezdny Kurier"}, {"icon", "🚀"},
            {"description", "Dostarczaj przesyłki między planetami, omijając asteroidy i piratów."},
            {"developer", "Nebula Forge"}, {"publisher", "Zorvex Games"}, {"genre", "Akcja"},
            {"version", "1.2.0"}, {"price", 0}, {"releaseDate", "2024-03-15"}, {"rating", 4.6},
            {"pegi", 7}, {"language", "Polski/Angielski"}, {"color", "#3d5afe"},
            {"changelog", "Nowa trasa przez pas Kuipera i poprawki sterowania."}},
       3, true, D::DownloadUrl, H::Checksum, 3 * MiB},
      {Json{{"id", "mroczne-lochy"}, {"name", "Mroczne Lochy"}, {"icon", "🗡️"},
            {"description", "Klasyczne RPG z proceduralnymi podziemiami i trwałą śmiercią."},
            {"developer", "Czarny Kruk Studio"}, {"genre", "RPG"}, {"version", "2.0.1"},
            {"price", 49.99}, {"releaseDate", "2023-10-31"}, {"rating", "9/10"}, {"pegi", 18}},
       2, true, D::DownloadUrlSnake, H::Md5, 5 * MiB},
      {Json{{"id", "maly-ogrodnik"}, {"name", "Mały Ogrodnik"}, {"icon", "🌻"},
            {"description", "Spokojna symulacja ogrodu na balkonie w bloku."},
            {"developer", "Zielone Piksele"}, {"publisher", "Zielone Piksele"},
            {"genre", "Symulacja"}, {"version", "1.0"}, {"price", 0}, {"pegi", 3},
            {"language", "Polski"}, {"color", "#43a047"}},
       0, true, D::FileUrl, H::Checksum, 1 * MiB},
      {Json{{"id", 7}, {"name", "Szachy Mistrzów"}, {"icon", "♟️"},
            {"description", "Szachy z komentarzem arcymistrza i setką zadań."},
            {"developer", "Gambit"}, {"publisher", "Gambit"}, {"genre", "Logiczna"},
            {"version", "3.1"}, {"price", 0}, {"releaseDate", "2022-01-20"}, {"rating", 4.9},
            {"pegi", "3"}, {"color", "#8d6e63"}},
       2, true, D::DiscordAttachment, H::ChecksumUpper, 512 * KiB},
      {Json{{"id", "turbo-rajd"}, {"name", "Turbo Rajd"}, {"icon", "🏎️"},
            {"description", "Rajdy po polskich szutrach i górskich serpentynach."},
            {"developer", "Asfalt Interactive"}, {"publisher", "Zorvex Games"},
            {"genre", "Wyścigi"}, {"version", "1.4"}, {"price", 19.99},
            {"releaseDate", "2024-06-01"}, {"rating", 4.2}, {"pegi", 12}},
       3, true, D::EndpointUrl, H::Md5, 6 * MiB},
      {Json{{"id", "cisza-w-bibliotece"}, {"name", "Cisza w Bibliotece"}, {"icon", "📚"},
            {"description", "Przygodówka o bibliotekarce, która słyszy szepty starych ksiąg."},
            {"developer", "Papierowy Smok"}, {"genre", "Przygodowa"}, {"version", "1.1"},
            {"price", 29.99}, {"pegi", 16}, {"color", "#6d4c41"},
            {"changelog", "Dodano rozdział czwarty."}},
       2, true, D::EndpointDownloadUrl, H::Checksum, 2 * MiB},
      {Json{{"id", "kosmiczne-farmy"}, {"name", "Kosmiczne Farmy"}, {"icon", "🛸"},
            {"description", "Strategia ekonomiczna: uprawy na Marsie i handel z Wenus."},
            {"developer", "Orbita"}, {"publisher", "Orbita"}, {"genre", "Strategia"},
            {"version", "0.9.5"}, {"price", "24.99"}, {"rating", 3.8}, {"pegi", 7}},
       1, true, D::DownloadUrl, H::Md5, 4 * MiB},
      {Json{{"id", "pilka-nozna-2025"}, {"name", "Piłka Nożna 2025"}, {"icon", "⚽"},
            {"description", "Ekstraklasa, reprezentacja i tryb kariery."},
            {"developer", "Boisko Games"}, {"publisher", "Boisko Games"}, {"genre", "Sportowa"},
            {"version", "25.1"}, {"price", 39.99}, {"releaseDate", "2024-09-12"},
            {"rating", 4.0}, {"pegi", 3}, {"color", "#2e7d32"}},
       3, true, D::DownloadUrlSnake, H::Checksum, 6 * MiB},
      {Json{{"id", "zamek-z-piasku"}, {"name", "Zamek z Piasku"}, {"icon", "🏰"},
            {"description", "Platformówka o krabie, który broni zamku przed przypływem."},
            {"developer", "Bałtyk Studio"}, {"genre", "Platformówka"}, {"version", "1.0.3"},
            {"price", 0}, {"pegi", 7}},
       0, false, D::FileUrl, H::Md5, 768 * KiB},
      {Json{{"id", "nocny-patrol"}, {"name", "Nocny Patrol"}, {"icon", "🔦"},
            {"description", "Horror w opuszczonym centrum handlowym. Latarka to twój jedyny przyjaciel."},
            {"developer", "Cień"}, {"publisher", "Cień"}, {"genre", "Horror"}, {"version", "1.3"},
            {"price", 34.99}, {"releaseDate", "2023-11-13"}, {"rating", "8.5/10"}, {"pegi", 18},
            {"color", "#212121"}},
       2, true, D::DiscordAttachment, H::Checksum, 3 * MiB},
      {Json{{"id", "labirynt-minotaura"}, {"name", "Labirynt Minotaura"}, {"icon", "🧩"},
            {"description", "Łamigłówki przestrzenne w ruchomym labiryncie."},
            {"developer", "Ariadna"}, {"genre", "Logiczna"}, {"version", "2.2"}, {"price", 9.99},
            {"pegi", "brak"}, {"color", "#ffb300"}},
       1, true, D::EndpointUrl, H::Checksum, 1 * MiB},
      {Json{{"id", "pirackie-wyspy"}, {"name", "Pirackie Wyspy"}, {"icon", "🏴‍☠️"},
            {"description", "Żegluj, handluj i szukaj skarbów na archipelagu stu wysp."},
            {"developer", "Kompas"}, {"publisher", "Zorvex Games"}, {"genre", "Przygodowa"},
            {"version", "1.5"}, {"price", 44.99}, {"releaseDate", "2021-07-07"}, {"rating", 4.4},
            {"pegi", 12}},
       3, true, D::DownloadUrl, H::Checksum, 5 * MiB},
      {Json{{"id", "neonowe-miasto"}, {"name", "Neonowe Miasto"}, {"icon", "🌃"},
            {"description", "Cyberpunkowa strzelanina w deszczowej metropolii."},
            {"developer", "Synth Works"}, {"publisher", "Synth Works"}, {"genre", "Akcja"},
            {"version", "1.0"}, {"price", 59.99}, {"rating", 4.1}, {"pegi", 16},
            {"color", "#d500f9"}},
       2, true, D::EndpointDownloadUrl, H::Md5, 6 * MiB},
      {Json{{"id", "smocza-gora"}, {"name", "Smocza Góra"}, {"icon", "🐉"},
            {"description", "Wyprawa drużyny śmiałków na szczyt, gdzie śpi ostatni smok."},
            {"developer", "Czarny Kruk Studio"}, {"publisher", "Zorvex Games"}, {"genre", "RPG"},
            {"version", "1.8"}, {"price", 49.99}, {"releaseDate", "2024-02-02"},
            {"rating", 4.7}, {"pegi", 16}, {"color", "#c62828"}},
       3, true, D::FileUrl, H::Checksum, 6 * MiB},
      {Json{{"id", "kuchnia-babci"}, {"name", "Kuchnia Babci"}, {"icon", "🥟"},
            {"description", "Lepienie pierogów na czas i przepisy z zeszytu babci."},
            {"developer", "Rodzinne Gry"}, {"genre", "Symulacja"}, {"version", "1.0"},
            {"price", 0}, {"pegi", 3}, {"language", "Polski"}},
       1, true, D::DiscordAttachment, H::Md5, 512 * KiB},
      {Json{{"id", "wieza-obronna"}, {"name", "Wieża Obronna"}, {"icon", "🗼"},
            {"description", "Tower defense z fizyką i zniszczalnym terenem."},
            {"developer", "Baszta"}, {"publisher", "Baszta"}, {"genre", "Strategia"},
            {"version", "3.0.2"}, {"price", 14.99}, {"rating", 3.9}, {"pegi", 12},
            {"color", "#546e7a"}},
       2, true, D::DownloadUrlSnake, H::Checksum, 2 * MiB},
      {Json{{"id", "glebia-oceanu"}, {"name", "Głębia Oceanu"}, {"icon", "🐙"},
            {"description", "Batyskafem w dół Rowu Mariańskiego. Co tam świeci?"},
            {"developer", "Sonar"}, {"genre", "Przygodowa"}, {"version", "1.2"}, {"price", 0},
            {"releaseDate", "2024-05-20"}, {"pegi", 7}},
       0, true, D::EndpointUrl, H::Md5, 2 * MiB},
      {Json{{"id", "retro-skoczek"}, {"name", "Retro Skoczek"}, {"icon", "🕹️"},
            {"description", "Osiem bitów, sto poziomów, zero litości."},
            {"developer", "Pixel Garage"}, {"publisher", "Pixel Garage"},
            {"genre", "Platformówka"}, {"version", "1.0.10"}, {"price", 4.99}, {"rating", 4.3},
            {"pegi", 3}, {"color", "#ff7043"}},
       2, true, D::DownloadUrl, H::Md5, 256 * KiB},
      {Json{{"id", "zimowa-wyprawa"}, {"name", "Zimowa Wyprawa"}, {"icon", "🏔️"},
            {"description", "Survival w Tatrach zimą: ogień, schronienie i lawiny."},
            {"developer", "Halny"}, {"publisher", "Halny"}, {"genre", "Survival"},
            {"version", "0.8"}, {"price", 27.5}, {"pegi", "16"}, {"color", "#90caf9"}},
       2, false, D::FileUrl, H::Checksum, 4 * MiB},
      {Json{{"id", "kwantowe-kostki"}, {"name", "Kwantowe Kostki"}, {"icon", "🎲"},
            {"description", "Kostki, które są w dwóch miejscach naraz. Ułóż je, zanim je zobaczysz."},
            {"developer", "Superpozycja"}, {"genre", "Logiczna"}, {"version", "1.1"},
            {"price", 0}},
       1, true, D::DiscordAttachment, H::Checksum, 384 * KiB},
      {Json{{"id", "lodowy-hokej"}, {"name", "Lodowy Hokej"}, {"icon", "🏒"},
            {"description", "Szybki hokej trzech na trzech na zamarzniętym jeziorze."},
            {"developer", "Boisko Games"}, {"publisher", "Boisko Games"}, {"genre", "Sportowa"},
            {"version", "2.0"}, {"price", 12.99}, {"rating", 3.5}, {"pegi", 3}},
       1, true, D::EndpointDownloadUrl, H::Md5, 1 * MiB},
      {Json{{"id", "ostatni-pociag"}, {"name", "Ostatni Pociąg"}, {"icon", "🚂"},
            {"description", "Nocny pociąg, dziewięć wagonów i jedna zagadka kryminalna."},
            {"developer", "Papierowy Smok"}, {"publisher", "Zorvex Games"},
            {"genre", "Przygodowa"}, {"version", "1.0.1"}, {"price", 19.99},
            {"releaseDate", "2024-12-01"}, {"rating", 4.5}, {"pegi", 12}, {"color", "#5e35b1"}},
       2, true, D::DownloadUrl, H::Checksum, 2 * MiB},
      {Json{{"id", "otwarty-swiat"}, {"name", "Otwarty Świat"}, {"icon", "🌍"},
            {"description", "Ogromny kontynent do zwiedzenia. Duże archiwum: dobre do sprawdzenia wznawiania."},
            {"developer", "Horyzont"}, {"publisher", "Zorvex Games"}, {"genre", "RPG"},
            {"version", "1.0"}, {"price", 0}, {"rating", 4.8}, {"pegi", 16}, {"color", "#00897b"}},
       2, true, D::DownloadUrl, H::Checksum, 0, 300 * MiB},
      {Json{{"id", "galaktyka-hd"}, {"name", "Galaktyka HD"}, {"icon", "🌌"},
            {"description", "Strategia 4X z teksturami w wysokiej rozdzielczości. Największe archiwum w sklepie."},
            {"developer", "Orbita"}, {"publisher", "Orbita"}, {"genre", "Strategia"},
            {"version", "2.1"}, {"price", 0}, {"pegi", 12}},
       1, true, D::EndpointUrl, H::Md5, 0, 600 * MiB},
  };
}

}  // namespace

// Gives ids of either JSON type one text form, so callers can compare them as strings:
// "turbo-rajd" comes back as it is and the number 7 becomes "7". A record without an id makes at()
// throw.
std::string DemoGame::id() const {
  const Json& id = record.at("id");
  // A string must not go through dump(), which writes JSON and would put quotation marks around
  // the id.
  return id.is_string() ? id.get<std::string>() : id.dump();
}

// Throws when the name is absent or not a string; unlike the id, a number is not converted.
std::string DemoGame::name() const { return record.at("name").get<std::string>(); }

// Works on the text alone and raises the last part with no carry into the one before it: "1.9"
// becomes "1.10" and "1.0.10" becomes "1.0.11". The result differs from the input in every case,
// so a newer build never keeps its old version.
std::string next_version(const std::string& version) {
  const std::size_t dot = version.rfind('.');
  // Without a dot the whole text is the last part, so "7" gives "8". With a dot at the very end
  // the part is empty.
  const std::string last = version.substr(dot == std::string::npos ? 0 : dot + 1);
  // At most eight digits count as a number, so stoi() cannot overflow an int and 99999999 + 1
  // still fits. The digit test also keeps out signs and spaces, which stoi() would accept.
  // Emptiness needs its own test, because an empty part passes the digit test and stoi() would
  // throw on it.
  const bool numeric = !last.empty() && last.size() < 9 &&
                       last.find_first_not_of("0123456789") == std::string::npos;
  if (!numeric) return version + ".1";
  // Cuts off as many characters as the last part has, which keeps the dot: "1.2.0" goes from 5
  // characters to the 4 of "1.2." and gets "1". Leading zeros of the part are lost in the
  // conversion, so "1.007" gives "1.8".
  return version.substr(0, version.size() - last.size()) + std::to_string(std::stoi(last) + 1);
}

// The id, name, download style and asset size carry over; only the version, the changelog and
// update_bytes change. The result is returned by value, so whoever keeps a pointer to it must also
// keep the object alive.
DemoGame newer_build(const DemoGame& game) {
  DemoGame newer = game;
  // An existing key is overwritten in its place, so the field order stays. A record without a
  // version counts as "1.0" and gets "1.1".
  newer.record["version"] = next_version(game.record.value("version", "1.0"));
  // Has to come after the version is set, because the text quotes it: for "1.2.0" it begins with
  // "Wersja 1.2.1". A record without a changelog gains one at its end.
  newer.record["changelog"] = "Wersja " + newer.record["version"].get<std::string>() +
                              ": nowy pakiet poziomów i poprawki stabilności.";
  // A value above 0 is what makes update_build_files() add data/update.pak. It is set, not added,
  // so a newer build of a newer build still brings 2 MiB.
  newer.update_bytes = UPDATE_PACK_BYTES;
  return newer;
}

const std::vector<DemoGame>& demo_games() {
  // A local static is made once, on first use, even when several threads call together. The vector
  // is const and lives until the program ends, so pointers to its elements stay valid.
  static const std::vector<DemoGame> games = make_demo_games();
  return games;
}

}  // namespace zorvex::devserver
