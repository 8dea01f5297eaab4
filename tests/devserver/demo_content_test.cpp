/*
 * Checks the generated demo content from three sides: the catalogue records a client reads, the
 * zip archives and pictures on disk, and the rules by which content is reused or rebuilt. Most
 * tests read one DemoContent that is prepared on first use and kept for the process. Tests that
 * change inputs or options copy the content folder into their own temporary directory first, so
 * the shared content stays as it was. Archives are read back through libzip and pictures are taken
 * apart by hand, so the results do not rest on the code that wrote them.
 */
#include "content/demo_catalogue.h"
#include "content/demo_content.h"
#include "content/game_archive.h"
#include "content/zip_writer.h"
#include "demo_data.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace zorvex::devserver {
namespace {

using Json = nlohmann::ordered_json;
using zorvex::testing::DemoData;

struct ZipEntry {
  std::uint32_t mode = 0;
  std::uint16_t method = 0;
  std::string data;
};

// Reads a whole archive into memory, keyed by entry name. A file that cannot be opened gives an
// empty map, so callers look for the names they need before using them, or use at(), which throws.
// Folder entries appear too, with their trailing slash and no data.
std::map<std::string, ZipEntry> read_zip(const std::filesystem::path& file) {
  std::map<std::string, ZipEntry> entries;
  int error = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &error);
  if (!archive) return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    zip_stat_index(archive, index, 0, &st);
    ZipEntry entry;
    entry.method = st.comp_method;
    zip_uint8_t os = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(archive, index, 0, &os, &attributes);
    // The upper 16 bits of a zip entry's external attributes hold the Unix mode, file type bits
    // included, when the entry was written with Unix attributes. A regular file with mode 0755
    // therefore arrives here as 0100755.
    entry.mode = attributes >> 16;
    entry.data.resize(st.size);
    if (zip_file_t* f = zip_fopen_index(archive, index, 0)) {
      zip_fread(f, entry.data.data(), st.size);
      zip_fclose(f);
    }
    entries[st.name] = std::move(entry);
  }
  zip_close(archive);
  return entries;
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string lower(std::string text) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char above 0x7f can be.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Prepared on the first call and then shared, so whichever test runs first pays for building the
// archives. The final false leaves out the large games. Tests that copy the content folder need it
// on disk already.
const DemoContent& shared_content() {
  static const DemoContent content =
      DemoContent::prepare({DemoData::folder() / "content", DemoData::demo_program(), false});
  return content;
}

// No server listens here. The catalogue only uses the origin as a prefix for the addresses it
// writes.
constexpr const char* ORIGIN = "https://127.0.0.1:1";

// Where the launcher finds a game's archive: the first address field of the record, else the
// server's download answer.
std::string resolved_address(const Json& record, const DemoCatalogue& catalogue) {
  // The order decides which address wins when a record carries several. Only a record with none of
  // these fields and no attachment costs a question to download_answer.
  for (const char* key : {"downloadUrl", "download_url", "fileUrl"})
    if (record.contains(key)) return record[key];
  if (record.contains("discordAttachment")) return record["discordAttachment"]["url"];
  // An id can be a string or a number. dump() on a string would keep the quotation marks, so
  // strings are taken as they are and only other values are dumped: the number 7 becomes "7".
  const std::string id = record["id"].is_string() ? record["id"].get<std::string>() : record["id"].dump();
  const auto answer = catalogue.download_answer(id);
  if (!answer) return {};
  // The answer itself comes in two forms, with the address under "url" or under "downloadUrl"; an
  // empty result means neither was there.
  return answer->value("url", answer->value("downloadUrl", ""));
}

TEST(DemoContent, EveryRecordLeadsToItsArchiveAndNamesItsRightDigest) {
  const DemoContent& content = shared_content();
  const DemoCatalogue catalogue(content, ORIGIN);
  ASSERT_EQ(catalogue.records().size(), 22u);  // the two large games only with --with-large
  // Games and records are matched by position, so this also checks that the catalogue keeps the
  // order of content.games().
  for (std::size_t i = 0; i < content.games().size(); ++i) {
    const PreparedGame& game = content.games()[i];
    const Json& record = catalogue.records()[i];
    SCOPED_TRACE(game.game->id());
    EXPECT_EQ(resolved_address(record, catalogue), std::string(ORIGIN) + "/files/games/" + game.archive_name);
    // The digest stands under either name and may be written in capitals, so it is lowered before
    // it is compared with the MD5 of the file on disk. A record with neither field gives an empty
    // string and fails here.
    const std::string digest = record.value("checksum", record.value("md5", ""));
    EXPECT_EQ(lower(digest), file_md5(content.archive(game.archive_name)->path));
    EXPECT_EQ(content.archive(game.archive_name)->size, game.archive_bytes);
    for (const auto& shot : record.value("screenshots", Json::array())) {
      // Keeps what follows the last slash, which is the name that screenshot() looks up. A record
      // without screenshots falls back to an empty array and skips the loop.
      const std::string name = shot.get<std::string>().substr(shot.get<std::string>().rfind('/') + 1);
      EXPECT_TRUE(content.screenshot(name)) << name;
    }
  }
  // Archives are found by their known names only, so a path that climbs out of the folder finds
  // nothing.
  EXPECT_FALSE(content.archive("../manifest.json"));
  EXPECT_FALSE(catalogue.download_answer("nie-ma-takiej"));
}

// Collects a label for each form that occurs anywhere in the catalogue and compares the whole set.
// The test thus fails both when a form disappears from the demo data and when an unlisted one
// turns up.
TEST(DemoContent, CatalogueExercisesTheLaunchersDefaultsAndAddressForms) {
  const DemoContent& content = shared_content();
  const DemoCatalogue catalogue(content, ORIGIN);
  std::set<std::string> seen;
  std::set<int> pegi_numbers;
  for (const Json& record : catalogue.records()) {
    for (const char* field : {"color", "publisher", "screenshots", "size_mb", "pegi"})
      if (!record.contains(field)) seen.insert(std::string("no ") + field);
    for (const char* field : {"downloadUrl", "download_url", "fileUrl", "discordAttachment", "md5"})
      if (record.contains(field)) seen.insert(field);
    // Tells the two spellings apart by comparing the digest with its own lowered copy; "CHECKSUM"
    // stands for one that contains capital letters.
    if (record.contains("checksum"))
      seen.insert(record["checksum"] == lower(record["checksum"]) ? "checksum" : "CHECKSUM");
    if (record.contains("pegi") && record["pegi"].is_number()) pegi_numbers.insert(record["pegi"].get<int>());
    if (record.contains("pegi") && record["pegi"].is_string()) seen.insert("pegi text");
    // The price is read without contains(), so each record must have one: operator[] on a const
    // JSON object requires the key to exist. A price that is not a number adds no label.
    if (record["price"].is_number() && record["price"] == 0) seen.insert("free");
    if (record["price"].is_number() && record["price"] > 0) seen.insert("priced");
  }
  // Json is an ordered type, so begin() is the field written first and not the alphabetically
  // first one. That field tells the two answer forms apart.
  for (const auto& game : content.games())
    if (const auto answer = catalogue.download_answer(game.game->id()))
      seen.insert("answer " + answer->begin().key());
  const std::set<std::string> expected = {
      "no color", "no publisher", "no screenshots", "no size_mb", "no pegi", "downloadUrl",
      "download_url", "fileUrl", "discordAttachment", "md5", "checksum", "CHECKSUM", "pegi text",
      "free", "priced", "answer url", "answer downloadUrl"};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(pegi_numbers, (std::set<int>{3, 7, 12, 16, 18}));
}

TEST(DemoContent, ArchiveHoldsTheRunnableProgramAndItsDataFolders) {
  const PreparedGame& game = *shared_content().find("7");
  const auto entries = read_zip(shared_content().archive(game.archive_name)->path);
  ASSERT_TRUE(entries.count("game.exe"));
  // The mask drops the file type bits and leaves the permissions, which must let the unpacked
  // program run.
  EXPECT_EQ(entries.at("game.exe").mode & 0777, 0755u);
  EXPECT_EQ(entries.at("game.exe").data, read_file(DemoData::demo_program()));
  EXPECT_EQ(Json::parse(entries.at("game.json").data)["name"], "Szachy Mistrzów");
  for (const char* name : {"data/", "data/levels/", "data/levels/1.dat", "data/config.ini"})
    EXPECT_TRUE(entries.count(name)) << name;
  // The sum is of unpacked sizes, since read_zip stores each entry's uncompressed data. Folder
  // entries add nothing.
  std::uint64_t installed = 0;
  for (const auto& [name, entry] : entries) installed += entry.data.size();
  EXPECT_EQ(installed, game.installed_bytes);
}

TEST(DemoContent, ReusesWhatExistsAndRebuildsWhenTheProgramChanges) {
  // Taken before the copy below, because this call makes sure the content folder exists and is
  // filled.
  const DemoContent& first = shared_content();
  zorvex::testing::TempDir copy;
  std::filesystem::copy(DemoData::folder() / "content", copy / "content",
                        std::filesystem::copy_options::recursive);
  // The program is copied as well, so that it can be altered without touching the one other tests
  // use. Its new path alone must not cause a rebuild.
  std::filesystem::copy_file(DemoData::demo_program(), copy / "program");
  {
    zorvex::testing::ConsoleCapture console;
    const auto again = DemoContent::prepare({copy / "content", copy / "program", false});
    EXPECT_FALSE(console.contains("Utworzono")) << console.joined();
    EXPECT_EQ(again.find("7")->md5, first.find("7")->md5);
  }
  // The temporary stream closes at the end of the statement, so the added bytes are on disk before
  // prepare() reads the program.
  std::ofstream(copy / "program", std::ios::app) << "# nowa wersja\n";
  zorvex::testing::ConsoleCapture console;
  const auto rebuilt = DemoContent::prepare({copy / "content", copy / "program", false});
  EXPECT_TRUE(console.contains("📦 Utworzono archiwa gier: 22")) << console.joined();
  EXPECT_NE(rebuilt.find("7")->md5, first.find("7")->md5);
  // Compares the recorded digest with the file itself, which catches a rebuild that replaced the
  // archive but kept old data in the record, or the other way round.
  EXPECT_EQ(rebuilt.find("7")->md5, file_md5(rebuilt.archive("7.zip")->path));
}

TEST(DemoContent, AGameLeftOutIsNotListed) {
  zorvex::testing::TempDir copy;
  std::filesystem::copy(DemoData::folder() / "content", copy / "content",
                        std::filesystem::copy_options::recursive);
  // The fourth option lists games to offer in a newer build and is empty here; the fifth lists the
  // games to leave out.
  const auto content = DemoContent::prepare({copy / "content", DemoData::demo_program(), false, {}, {"7"}});
  EXPECT_EQ(content.find("7"), nullptr);
  EXPECT_EQ(content.games().size() + 1, shared_content().games().size());
}

TEST(DemoContent, VersionsStepTheirLastNumber) {
  // The last number is counted up as a whole number, so 25.9 becomes 25.10 and not 26.0. A version
  // that does not end in a number, such as 2.0-beta, gets ".1" appended.
  const std::pair<const char*, const char*> cases[] = {
      {"1.2.0", "1.2.1"}, {"2.0", "2.1"}, {"25.9", "25.10"}, {"3", "4"}, {"2.0-beta", "2.0-beta.1"},
  };
  for (const auto& [version, next] : cases) EXPECT_EQ(next_version(version), next) << version;
}

TEST(DemoContent, ANewerBuildIsOfferedWithItsArchiveAndWhatItsUpdateBrings) {
  zorvex::testing::TempDir copy;
  std::filesystem::copy(DemoData::folder() / "content", copy / "content",
                        std::filesystem::copy_options::recursive);
  const auto content = DemoContent::prepare(
      {copy / "content", DemoData::demo_program(), false, {"gwiezdny-kurier"}});
  const PreparedGame& newer = *content.find("gwiezdny-kurier");
  const PreparedGame& first = *shared_content().find("gwiezdny-kurier");
  EXPECT_EQ(newer.game->record["version"], "1.2.1");
  EXPECT_EQ(newer.archive_name, "gwiezdny-kurier-1.2.1.zip");
  // The pack adds 2 * 1024 * 1024 = 2097152 bytes and accounts for the whole growth, so the other
  // changed files must add nothing to the total.
  EXPECT_EQ(newer.installed_bytes, first.installed_bytes + 2 * 1024 * 1024);  // the update pack

  const auto entries = read_zip(content.archive(newer.archive_name)->path);
  EXPECT_EQ(Json::parse(entries.at("game.json").data)["version"], "1.2.1");
  ASSERT_TRUE(entries.count("data/update.pak"));
  // The update's build holds exactly what differs, as the newer archive holds it.
  const auto build = content.update_builds() / "gwiezdny-kurier" / "1.2.1";
  EXPECT_TRUE(build.is_absolute());
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(build))
    if (entry.is_regular_file()) {
      // The path relative to the build folder has the same form as the archive's entry names, such
      // as "data/config.ini". A build file that the archive lacks makes at() throw and fails the
      // test.
      const std::string name = std::filesystem::relative(entry.path(), build).string();
      files.insert(name);
      EXPECT_EQ(read_file(entry.path()), entries.at(name).data) << name;
    }
  EXPECT_EQ(files, (std::set<std::string>{"data/config.ini", "data/update.pak", "game.json"}));

  // An id that belongs to no game is refused with an exception and not skipped.
  EXPECT_THROW(DemoContent::prepare({copy / "content", DemoData::demo_program(), false, {"brak"}}),
               std::runtime_error);
}

TEST(ZipWriter, GeneratedDataIsStoredAsFilledPieceByPiece) {
  zorvex::testing::TempDir dir;
  // 3 MiB and 5 bytes, 3145733 in all, so the data does not end on a round boundary and the last
  // piece has to be cut to size.
  constexpr std::uint64_t SIZE = 3 * 1024 * 1024 + 5;
  // The first term alone repeats every 256 bytes, so the second shifts the pattern in each
  // 4096-byte block. Offset 4096 gives 28672 + 1, whose low byte is 1, while offset 0 gives 0. A
  // writer that restarted its offsets at a block would be noticed.
  const auto byte_at = [](std::uint64_t offset) { return static_cast<char>((offset * 7 + offset / 4096) & 0xff); };
  ZipWriter zip(dir / "big.zip");
  zip.add_generated("world.pak", SIZE, [&](std::uint64_t offset, char* out, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) out[i] = byte_at(offset + i);
  });
  zip.close();
  const auto entries = read_zip(dir / "big.zip");
  const ZipEntry& entry = entries.at("world.pak");
  EXPECT_EQ(entry.method, ZIP_CM_STORE);
  ASSERT_EQ(entry.data.size(), SIZE);
  // Samples the first and last byte, both sides of the 4096 boundary and one place inside.
  for (const std::uint64_t offset : std::initializer_list<std::uint64_t>{0, 4095, 4096, 1234567, SIZE - 1})
    EXPECT_EQ(entry.data[offset], byte_at(offset)) << offset;
}

// Reads four bytes, most significant first, as PNG stores its numbers: 00 00 02 80 gives 640. The
// cast keeps a byte such as 0x80 from being sign-extended over the bits already read. The caller
// must make sure that four bytes are there.
std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

TEST(DemoContent, ScreenshotsAreValidPngFiles) {
  const auto file = shared_content().screenshot("gwiezdny-kurier-1.png");
  ASSERT_TRUE(file);
  const std::string png = read_file(file->path);
  ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  std::string pixels;
  std::size_t at = 8;
  std::vector<std::string> chunks;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so even an empty one
  // such as IEND takes 12 bytes.
  while (at + 12 <= png.size()) {
    const std::uint32_t length = big_endian(png, at);
    const std::string type = png.substr(at + 4, 4);
    // The CRC covers type and data but not the length, so the body starts at the type. The data
    // therefore begins at body offset 4, where IHDR holds the width, with the height at offset 8.
    const std::string body = png.substr(at + 4, 4 + length);
    EXPECT_EQ(big_endian(png, at + 8 + length),
              crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())))
        << type;
    if (type == "IDAT") pixels += body.substr(4);
    if (type == "IHDR") {
      EXPECT_EQ(big_endian(body, 4), 640u);
      EXPECT_EQ(big_endian(body, 8), 360u);
    }
    chunks.push_back(type);
    at += 12 + length;
  }
  EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  // Each row is one filter byte and 640 RGB pixels: 1 + 1920 = 1921 bytes, times 360 rows makes
  // 691560.
  std::string raw((640 * 3 + 1) * 360, '\0');
  uLongf raw_size = static_cast<uLongf>(raw.size());
  // raw_size goes in as the room available and comes back as the bytes written. Pixel data that is
  // too long fails to unpack, and data that is too short fails the size check below.
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &raw_size,
                       reinterpret_cast<const Bytef*>(pixels.data()), static_cast<uLong>(pixels.size())),
            Z_OK);
  EXPECT_EQ(raw_size, raw.size());
}

}  // namespace
}  // namespace zorvex::devserver
