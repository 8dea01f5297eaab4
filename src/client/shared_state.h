#pragma once

#include "client/game_record.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// Program-wide shared state. Both values are replaced whole, never edited in place, so a reader
// holds a consistent snapshot for as long as it keeps it.
namespace zorvex {

// The program's catalogue: a mirror of the catalogue client's current one.
CataloguePtr games_data();
void publish_games_data(CataloguePtr catalogue);

// The signed-in user's token record. In memory the token is plain; the stored form protects it.
struct TokenRecord {
  std::string username;
  std::string token;
  nlohmann::ordered_json user_id;  // text, number or empty text
  std::string saved_at;            // local ISO time
  std::string expires_at;          // saved_at + 5 hours
};

// The signed-in user, empty when nobody is signed in (offline use).
std::optional<TokenRecord> current_user();
void set_current_user(std::optional<TokenRecord> user);
// The signed-in user's name; empty when nobody is signed in or the record has no name.
std::optional<std::string> current_username();

}  // namespace zorvex
