#include "client/shared_state.h"

#include <mutex>

namespace zorvex {
namespace {

std::mutex& state_mutex() {
  static std::mutex mutex;
  return mutex;
}

CataloguePtr& games() {
  static CataloguePtr catalogue = std::make_shared<const Catalogue>();
  return catalogue;
}

std::optional<TokenRecord>& user() {
  static std::optional<TokenRecord> record;
  return record;
}

}  // namespace

CataloguePtr games_data() {
  std::lock_guard lock(state_mutex());
  return games();
}

void publish_games_data(CataloguePtr catalogue) {
  if (!catalogue) catalogue = std::make_shared<const Catalogue>();
  // Made by the publisher, a worker that has just read or fetched the catalogue, so the first
  // search after an adoption does not pay for a hundred thousand names.
  catalogue->lower_names();
  std::lock_guard lock(state_mutex());
  games() = std::move(catalogue);
}

std::optional<TokenRecord> current_user() {
  std::lock_guard lock(state_mutex());
  return user();
}

void set_current_user(std::optional<TokenRecord> record) {
  std::lock_guard lock(state_mutex());
  user() = std::move(record);
}

std::optional<std::string> current_username() {
  std::lock_guard lock(state_mutex());
  if (!user() || user()->username.empty()) return std::nullopt;
  return user()->username;
}

}  // namespace zorvex
