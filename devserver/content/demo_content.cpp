/*
 * Fills a folder with the demo games' archives and screenshots, keeping what an earlier start left
 * there, and then finds them by game id or file name. A manifest in that folder records the
 * program's digest and the facts of each archive, which decide whether an archive is reused or
 * built again. It is read before the games are walked and written back after them. File lookups
 * compare the requested name with the prepared names and build the path from the stored one.
 */
#include "content/demo_content.h"

#include "content/game_archive.h"
#include "content/png_file.h"
#include "content/screenshot_painter.h"
#include "core/console.h"
#include "core/json_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace zorvex::devserver {
namespace {

constexpr const char* MANIFEST_FILE = "manifest.json";
constexpr double MiB = 1024.0 * 1024.0;

// archives maps an archive key to an object with md5, archive_bytes and installed_bytes; the
// program digest is shared by the whole manifest.
struct Manifest {
  std::string demo_program_md5;
  nlohmann::ordered_json archives = nlohmann::ordered_json::object();
};

// An unreadable file or one that is not an object gives an empty manifest, so no archive counts as
// reusable and each selected game is built.
Manifest read_manifest(const std::filesystem::path& file) {
  Manifest manifest;
  const JsonRead read = read_json_file(file);
  if (!read.ok || !read.value.is_object()) return manifest;
  manifest.demo_program_md5 = read.value.value("demo_program_md5", "");
  if (read.value.contains("archives") && read.value["archives"].is_object())
    manifest.archives = read.value["archives"];
  return manifest;
}

// The recorded facts of an archive that is still there as it was made.
std::optional<ArchiveFacts> reusable(const Manifest& manifest, const std::filesystem::path& file,
                                     const std::string& id, bool program_changed, bool large) {
  const auto it = manifest.archives.find(id);
  if (it == manifest.archives.end() || !it->is_object()) return std::nullopt;
  // Rebuilding hundreds of MiB after every build of the demo game would make starts slow; a large
  // archive keeps the program it was made with.
  if (program_changed && !large) return std::nullopt;
  // Absent fields fall back to an empty digest and zero sizes, and the empty digest is rejected
  // below.
  ArchiveFacts facts{it->value("md5", ""), it->value("archive_bytes", std::uint64_t{0}),
                     it->value("installed_bytes", std::uint64_t{0})};
  std::error_code ec;
  // Only the size is compared with the disk; the digest is taken from the manifest without reading
  // the archive again. The error code overload makes a missing file a reason to rebuild instead of
  // an exception, and ec is tested last because file_size sets it.
  if (facts.md5.empty() || std::filesystem::file_size(file, ec) != facts.archive_bytes || ec)
    return std::nullopt;
  return facts;
}

std::vector<std::string> ensure_screenshots(const DemoGame& game,
                                            const std::filesystem::path& folder) {
  std::vector<std::string> names;
  const std::uint64_t seed = std::hash<std::string>{}(game.id());
  // A game without a colour still gets its own tint, kept away from black.
  const auto own_tint = static_cast<std::uint32_t>(seed & 0xffffff) | 0x404040;
  const std::uint32_t tint = parse_hex_color(game.record.value("color", ""), own_tint);
  // Scenes count from 0 but file names from 1, so two screenshots of "abc" are abc-1.png and
  // abc-2.png. An existing picture is kept, so a changed colour shows only once the old file is
  // gone.
  for (int scene = 0; scene < game.screenshots; ++scene) {
    std::string name = fmt::format("{}-{}.png", game.id(), scene + 1);
    if (!std::filesystem::exists(folder / name))
      write_png(folder / name, paint_screenshot(tint, seed, scene));
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace

// Throws when the demo program is missing, before the folder is touched, and when the manifest
// cannot be written.
DemoContent DemoContent::prepare(const Options& options) {
  if (!std::filesystem::is_regular_file(options.demo_program))
    throw std::runtime_error("brak programu gry demonstracyjnej " + options.demo_program.string() +
                             " (zbuduj zorvex-demo-game albo podaj --demo-game)");
  const auto games_dir = options.folder / "games";
  const auto screenshots_dir = options.folder / "screenshots";
  std::filesystem::create_directories(games_dir);
  std::filesystem::create_directories(screenshots_dir);

  Manifest manifest = read_manifest(options.folder / MANIFEST_FILE);
  const std::string program_md5 = file_md5(options.demo_program);
  const bool program_changed = program_md5 != manifest.demo_program_md5;

  DemoContent content;
  content.folder_ = options.folder;
  // Starts from the old entries, so archives of games skipped in this run stay recorded when the
  // manifest is rewritten.
  Manifest updated{program_md5, manifest.archives};
  // An unknown id stops the start before any archive is built.
  for (const std::string& id : options.newer_builds)
    if (std::none_of(demo_games().begin(), demo_games().end(),
                     [&](const DemoGame& game) { return game.id() == id; }))
      throw std::runtime_error("nie ma gry demonstracyjnej " + id);
  int built = 0;
  for (const DemoGame& listed : demo_games()) {
    if (listed.large() && !options.with_large) continue;
    if (std::find(options.left_out.begin(), options.left_out.end(), listed.id()) != options.left_out.end())
      continue;
    const DemoGame* chosen = &listed;
    if (std::find(options.newer_builds.begin(), options.newer_builds.end(), listed.id()) !=
        options.newer_builds.end()) {
      // PreparedGame keeps a plain pointer to its game. Holding each newer build through
      // unique_ptr keeps that address fixed while newer_ grows and when the content is moved.
      content.newer_.push_back(std::make_unique<DemoGame>(newer_build(listed)));
      chosen = content.newer_.back().get();
      const std::string version = chosen->record["version"];
      // The update build is written on each start that asks for it, without the reuse check
      // archives get.
      write_update_build(*chosen, content.update_builds() / chosen->id() / version);
      console::print("🔄 {}: nowsza wersja {}", chosen->name(), version);
    }
    const DemoGame& game = *chosen;
    // A newer build has an archive of its own, so the first one stays for the next plain start.
    const std::string key = game.update_bytes > 0
                                ? game.id() + "-" + game.record["version"].get<std::string>()
                                : game.id();
    // The key names both the zip and the manifest entry: "abc" gives abc.zip, and its newer build
    // 1.1 gives abc-1.1.zip. The empty and zero fields are filled below from the facts, whether
    // reused or new.
    PreparedGame prepared{&game, key + ".zip", {}, 0, 0, {}};
    const auto archive = games_dir / prepared.archive_name;
    auto facts = reusable(manifest, archive, key, program_changed, game.large());
    if (!facts) {
      if (game.large())
        console::print("🔄 Tworzę duże archiwum {} ({:.0f} MiB)...", game.name(),
                       static_cast<double>(game.large_bytes) / MiB);
      facts = build_game_archive(game, options.demo_program, archive);
      updated.archives[key] = {{"md5", facts->md5},
                               {"archive_bytes", facts->archive_bytes},
                               {"installed_bytes", facts->installed_bytes}};
      ++built;
    }
    prepared.md5 = facts->md5;
    prepared.archive_bytes = facts->archive_bytes;
    prepared.installed_bytes = facts->installed_bytes;
    prepared.screenshot_names = ensure_screenshots(game, screenshots_dir);
    content.games_.push_back(std::move(prepared));
  }
  // With nothing built the manifest stays as it is. Writing after the loop means an exception on
  // the way leaves the old one, so a new archive without an entry is built again next time.
  if (built > 0) {
    const FileResult written = write_json_atomic(
        options.folder / MANIFEST_FILE,
        {{"demo_program_md5", updated.demo_program_md5}, {"archives", updated.archives}});
    if (!written.ok) throw std::runtime_error(written.error);
    console::print("📦 Utworzono archiwa gier: {}", built);
  }
  return content;
}

// Null also stands for a listed game that was left out, or a large one that was not asked for.
const PreparedGame* DemoContent::find(std::string_view id) const {
  for (const PreparedGame& game : games_)
    if (game.game->id() == id) return &game;
  return nullptr;
}

// The size is the recorded one, not measured again here.
std::optional<ServedFile> DemoContent::archive(std::string_view file_name) const {
  for (const PreparedGame& game : games_)
    if (game.archive_name == file_name)
      return ServedFile{folder_ / "games" / game.archive_name, game.archive_bytes, "application/zip"};
  return std::nullopt;
}

// A relative folder is resolved against the working directory at the time of the call.
std::filesystem::path DemoContent::update_builds() const {
  return std::filesystem::absolute(folder_ / "updates");
}

// The size is read from disk on each request, so a picture deleted since the start gives nullopt
// rather than an exception.
std::optional<ServedFile> DemoContent::screenshot(std::string_view file_name) const {
  for (const PreparedGame& game : games_)
    for (const std::string& name : game.screenshot_names)
      if (name == file_name) {
        const auto path = folder_ / "screenshots" / name;
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        if (ec) return std::nullopt;
        return ServedFile{path, size, "image/png"};
      }
  return std::nullopt;
}

}  // namespace zorvex::devserver
