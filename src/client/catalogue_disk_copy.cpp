#include "client/catalogue_disk_copy.h"

#include "core/json_text.h"
#include "core/version.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zorvex {

namespace {

// The first records are looked for in this much of the file's start, read and parsed before the
// rest is read: a reader sees them without waiting for the whole file to be read and checked.
constexpr std::size_t HEAD_BYTES = 1 << 20;

// Parses the disk copy's text, putting each record into `games` as soon as it is complete and
// calling `on_record` after each. Records are taken out of the tree, so the "games" object is
// never built: an ordered object checks each new key against all earlier ones, which would make
// reading the file quadratic in the number of games.
JsonParse parse_records(std::string_view text, Catalogue& games, bool& games_is_object,
                        const std::function<void()>& on_record) {
  std::string top_key;
  using Event = nlohmann::ordered_json::parse_event_t;
  const auto take_records = [&](int depth, Event event, nlohmann::ordered_json& parsed) {
    if (depth == 1 && event == Event::key) top_key = parsed.get<std::string>();
    if (top_key != "games") return true;
    if (depth == 1 && event == Event::object_start) games_is_object = true;
    if (depth != 2 || event == Event::key || event == Event::object_start ||
        event == Event::array_start)
      return true;
    if (event == Event::object_end) {
      games.put(std::make_shared<const GameRecord>(std::move(parsed)));
      on_record();
    }
    return false;  // the record, or a value that is not one, stays out of the tree
  };
  return parse_json(text, take_records);
}

}  // namespace

std::optional<CatalogueDiskCopy> read_catalogue_disk_copy(const std::filesystem::path& file,
                                                          const FirstRecords& first) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": nie można otworzyć pliku");
  std::string text;
  bool first_taken = false;
  if (first.take) {
    text.resize(HEAD_BYTES);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    // The head alone is no whole document: its parse ends in an error, after the records it
    // holds. Nothing of it is kept but what the reader is handed.
    Catalogue head;
    bool ignored = false;
    parse_records(text, head, ignored, [&] {
      if (first_taken || head.size() != first.count) return;
      first_taken = true;
      first.take(std::make_shared<const Catalogue>(head));
    });
  }
  std::ostringstream rest;
  rest << in.rdbuf();
  text += rest.str();

  CatalogueDiskCopy copy{std::make_shared<Catalogue>(), 0};
  bool games_is_object = false;
  JsonParse parsed = parse_records(text, *copy.games, games_is_object, [&] {
    if (!first.take || first_taken || copy.games->size() != first.count) return;
    first_taken = true;
    first.take(std::make_shared<const Catalogue>(*copy.games));
  });
  if (!parsed.ok) throw std::runtime_error(parsed.error);
  const nlohmann::ordered_json& document = parsed.value;
  if (!document.is_object()) throw std::runtime_error("plik cache nie jest obiektem JSON");
  const auto timestamp = document.find("timestamp");
  if (!games_is_object || copy.games->empty() || timestamp == document.end() ||
      !timestamp->is_number() || timestamp->get<double>() == 0)
    return std::nullopt;
  copy.timestamp = timestamp->get<double>();
  return copy;
}

std::string catalogue_disk_copy_text(const Catalogue& games, double timestamp) {
  using Json = nlohmann::ordered_json;
  constexpr int INDENT = 2;
  const auto dump = [](const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
  };
  std::string text = "{\n  \"games\": {";
  const char* separator = "\n";
  for (const auto& game : games) {
    // A record two levels down: its own line breaks take that indent (strings hold none raw).
    const std::string record = dump(game->to_json(), INDENT);
    text += separator;
    text += "    " + dump(Json(game->id()), -1) + ": ";
    for (const char c : record) {
      text += c;
      if (c == '\n') text += "    ";
    }
    separator = ",\n";
  }
  text += games.empty() ? "}" : "\n  }";
  const Json tail = {{"timestamp", timestamp},
                     {"version", std::string(VERSION)},
                     {"count", games.size()}};
  for (const auto& [key, value] : tail.items())
    text += ",\n  " + dump(Json(key), -1) + ": " + dump(value, INDENT);
  return text + "\n}";
}

}  // namespace zorvex
