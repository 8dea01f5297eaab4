#include "client/catalogue_disk_copy.h"

#include "core/json_text.h"
#include "core/version.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zorvex {

std::optional<CatalogueDiskCopy> read_catalogue_disk_copy(const std::filesystem::path& file,
                                                          const FirstRecords& first) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": nie można otworzyć pliku");
  std::ostringstream text;
  text << in.rdbuf();

  // Records are taken out of the tree as soon as each one is complete, so the "games" object is
  // never built: an ordered object checks each new key against all earlier ones, which would
  // make reading the file quadratic in the number of games.
  CatalogueDiskCopy copy{std::make_shared<Catalogue>(), 0};
  bool games_is_object = false;
  bool first_taken = false;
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
      copy.games->put(std::make_shared<const GameRecord>(std::move(parsed)));
      if (first.take && !first_taken && copy.games->size() == first.count) {
        first_taken = true;
        first.take(std::make_shared<const Catalogue>(*copy.games));
      }
    }
    return false;  // the record, or a value that is not one, stays out of the tree
  };

  JsonParse parsed = parse_json(text.str(), take_records);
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
