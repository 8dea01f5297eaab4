// A /games answer: parsed as the catalogue client parses it, each object normalised into a game
// record and read through every accessor a view uses.
#include "client/game_record.h"
#include "core/json_text.h"
#include "fuzz_input.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvex;
  const JsonParse parsed = parse_json(fuzzing::as_text(data, size));
  if (!parsed.ok || !parsed.value.is_array()) return 0;
  Catalogue catalogue;
  for (const auto& entry : parsed.value) {
    if (!entry.is_object()) continue;
    auto record = std::make_shared<const GameRecord>(GameRecord::normalised(entry));
    const double price = record->price();
    if (!std::isfinite(price) || price < 0 || price > MAX_READABLE_PRICE) fuzzing::broken("price");
    (void)record->name(), (void)record->text("rating"), (void)record->pegi();
    (void)record->screenshots(), (void)record->size_mb();
    (void)record->to_json().dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    catalogue.put(std::move(record));
  }
  return 0;
}
