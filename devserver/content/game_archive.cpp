/*
 * Generates demo game archives and the loose files of an update build. update_build_files()
 * supplies the versioned files to both paths, so an archive and an update of the same build hold
 * identical copies. The remaining data is computed from names, line numbers and byte positions,
 * without any random source. build_game_archive() writes and closes the archive under a temporary
 * name, measures it, and only then renames it.
 */
#include "content/game_archive.h"

#include "content/zip_writer.h"
#include "core/digest.h"

#include <fmt/format.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace zorvex::devserver {
namespace {

constexpr std::size_t READ_BLOCK = 1024 * 1024;
constexpr int LEVEL_COUNT = 3;
constexpr std::size_t LEVEL_BYTES = 4096;
constexpr int ASSET_BLOCK_LINES = 1000;

// The addition comes first because the steps after it would turn 0 into 0.
std::uint64_t mix64(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Bytes that no compressor can shrink, the same for the same position.
void fill_incompressible(std::uint64_t offset, char* out, std::size_t size) {
  // Goes word by word, starting inside a word if need be, so the bytes don't depend on how a range
  // is split into calls. For offset 5 and size 10 it copies the last 3 bytes of word 0, then 7
  // bytes of word 1.
  for (std::size_t i = 0; i < size;) {
    const std::uint64_t word = (offset + i) / 8;
    const std::uint64_t value = mix64(word);
    const std::size_t skip = (offset + i) % 8;
    const std::size_t take = std::min<std::size_t>(8 - skip, size - i);
    std::memcpy(out + i, reinterpret_cast<const char*>(&value) + skip, take);
    i += take;
  }
}

std::string incompressible(std::size_t size, std::uint64_t seed) {
  std::string data(size, '\0');
  // Each seed starts 4 GiB after the one before, so the level files never share positions and
  // differ in content.
  fill_incompressible(seed << 32, data.data(), size);
  return data;
}

// Asset data that compresses well, as real game assets often do: one block of text, repeated.
std::string assets_data(const DemoGame& game, std::uint64_t size) {
  std::string block;
  for (int line = 0; line < ASSET_BLOCK_LINES; ++line)
    block += fmt::format("{} | zasób {:04} | tekstura, dźwięk, mapa\n", game.name(), line);
  std::string data;
  data.reserve(size);
  while (data.size() < size) data += block;
  // Whole blocks overshoot the size, so the surplus is cut off, possibly in the middle of a line.
  data.resize(size);
  return data;
}

std::string game_file(const DemoGame& game) {
  nlohmann::ordered_json info = {{"id", game.id()},
                                 {"name", game.name()},
                                 {"version", game.record.value("version", "1.0")},
                                 {"icon", game.record.value("icon", "🎮")}};
  if (game.record.contains("color")) info["color"] = game.record["color"];
  return info.dump(2, ' ', false) + "\n";
}

// The pack a newer build brings: assets that compress well, distinct from the first ones.
std::string update_pack(const DemoGame& game) {
  DemoGame pack = game;
  // Only the copy is renamed: the name is part of every asset line, while game.json still gets the
  // real one.
  pack.record["name"] = game.name() + " (aktualizacja)";
  return assets_data(pack, game.update_bytes);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> update_build_files(const DemoGame& game) {
  // build_game_archive() picks these by index, so the order must stay: game.json, config.ini, then
  // the pack if there is one.
  std::vector<std::pair<std::string, std::string>> files = {
      {"game.json", game_file(game)},
      {"data/config.ini", fmt::format("[gra]\nid={}\nwersja={}\njezyk=pl\n", game.id(),
                                      game.record.value("version", "1.0"))}};
  if (game.update_bytes > 0) files.emplace_back("data/update.pak", update_pack(game));
  return files;
}

void write_update_build(const DemoGame& game, const std::filesystem::path& folder) {
  for (const auto& [name, content] : update_build_files(game)) {
    const std::filesystem::path file = folder / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    // Output is buffered, so a full disk may show only at the flush.
    if (!out.flush()) throw std::runtime_error("Nie można zapisać " + file.string());
  }
}

std::string file_md5(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("Nie można odczytać " + file.string());
  Md5 md5;
  std::vector<char> block(READ_BLOCK);
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    // The last read is usually short and ends the loop, but gcount() still gives its bytes: a file
    // of 1.5 MiB is hashed as 1 MiB and then 512 KiB.
    md5.update(block.data(), static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) throw std::runtime_error("Błąd odczytu " + file.string());
  return md5.hex_digest();
}

ArchiveFacts build_game_archive(const DemoGame& game, const std::filesystem::path& demo_program,
                                const std::filesystem::path& target) {
  std::filesystem::path partial = target;
  partial += ".part";

  ArchiveFacts facts;
  const auto versioned = update_build_files(game);  // game.json, data/config.ini, the pack
  {
    // The writer lives in its own block so that it is gone before the file is read back for its
    // digest.
    ZipWriter zip(partial);
    zip.add_file("game.exe", demo_program, 0755);
    zip.add_text(versioned[0].first, versioned[0].second);
    zip.add_text("czytaj-mnie.txt",
                 fmt::format("{}\n\n{}\n\nUruchom game.exe, aby zagrać.\n", game.name(),
                             game.record.value("description", "")));
    zip.add_directory("data/");
    zip.add_text(versioned[1].first, versioned[1].second);
    if (versioned.size() > 2) zip.add_text(versioned[2].first, versioned[2].second);
    zip.add_directory("data/levels/");
    for (int level = 1; level <= LEVEL_COUNT; ++level)
      zip.add_text(fmt::format("data/levels/{}.dat", level),
                   incompressible(LEVEL_BYTES, static_cast<std::uint64_t>(level)));
    if (game.asset_bytes > 0) zip.add_text("data/assets.pak", assets_data(game, game.asset_bytes));
    if (game.large()) zip.add_generated("data/world.pak", game.large_bytes, fill_incompressible);
    zip.close();
    facts.installed_bytes = zip.content_bytes();
  }
  facts.md5 = file_md5(partial);
  facts.archive_bytes = std::filesystem::file_size(partial);
  // Comes last, so when a step before it throws, an existing target is left as it was.
  std::filesystem::rename(partial, target);
  return facts;
}

}  // namespace zorvex::devserver
