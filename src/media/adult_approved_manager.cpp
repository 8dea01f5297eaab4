/*
 * Keeps time-limited approvals per slug in a JSON file and answers whether one still holds. Time
 * is the local clock plus an offset learnt from the server's health answer, or the local clock
 * alone while no offset is known. A background sweep renews the offset and then deletes what has
 * expired; the public calls work on the same map, under the same mutex. Changes are saved before
 * that mutex is released, so the file follows the order of the changes.
 */
#include "media/adult_approved_manager.h"

#include "core/console.h"
#include "core/json_file.h"
#include "core/time_text.h"

#include <fmt/format.h>

#include <vector>

namespace zorvex {

using std::chrono::system_clock;

AdultApprovedManager::AdultApprovedManager(Options options)
    : options_(std::move(options)), file_(options_.home / FILE_NAME) {
  JsonRead read = read_json_file(file_);
  if (read.missing) {
    const FileResult written = write_json_atomic(file_, approvals_);
    if (!written.ok) console::print("⚠️ Błąd zapisu: {}", written.error);
  } else if (!read.ok || !read.value.is_object()) {
    // The damaged file is left as it is here; the next save replaces it.
    console::print("⚠️ Błąd ładowania: {}", read.ok ? "plik nie zawiera obiektu JSON" : read.error);
  } else {
    approvals_ = std::move(read.value);
    console::print("📁 Załadowano {} zgod", approvals_.size());
  }
  console::print("✅ AdultApprovedManager zainicjalizowany");
  // Started last, because the task uses the approvals loaded above, and the constructor fills them
  // without the lock.
  sweep_.start(
      options_.check_interval,
      [this] {
        // The offset is renewed first, so that expiry is judged by the latest server time. A stop
        // during the request skips the cleanup.
        refresh_server_clock();
        if (!stopping_) cleanup_expired();
      },
      options_.first_check_delay);
}

AdultApprovedManager::~AdultApprovedManager() { shutdown(); }

void AdultApprovedManager::shutdown() {
  // Set before stopping the sweep, so that a request in progress sees it through keep_going and
  // can end early.
  stopping_ = true;
  sweep_.stop();
}

void AdultApprovedManager::refresh_server_clock() {
  net::Request request = net::Request::get(options_.api_url + "/health")
                             .with_timeouts(options_.clock_timeout, options_.clock_timeout);
  request.keep_going = [this] { return !stopping_.load(); };
  const net::Response response = http_.send(request);
  // Read after the answer arrives, and without the mutex, so a slow server does not hold up the
  // other calls. A server time of 12:05 against a local 12:00 gives an offset of +5 minutes, which
  // later turns a local 13:00 into 13:05.
  const system_clock::time_point local = options_.clock->now();
  std::optional<system_clock::time_point> server;
  if (response.answered() && response.status == 200) {
    if (const auto body = response.json(); body && body->is_object()) {
      const auto stamp = body->find("timestamp");
      if (stamp != body->end() && stamp->is_string() && !stamp->get<std::string>().empty())
        server = parse_iso_instant(stamp->get<std::string>());
    }
  }
  std::lock_guard lock(mutex_);
  if (server)
    server_offset_ = *server - local;
  else
    server_offset_.reset();
}

// Takes the mutex itself, so callers ask for the time before they lock.
system_clock::time_point AdultApprovedManager::trusted_now() const {
  const system_clock::time_point local = options_.clock->now();
  std::lock_guard lock(mutex_);
  return server_offset_ ? local + *server_offset_ : local;
}

// Needs the mutex held. Nothing is returned alike for a missing entry, one that is not an object,
// and an expiry that is not a string or cannot be parsed.
std::optional<system_clock::time_point> AdultApprovedManager::expiry_locked(
    const std::string& slug) const {
  const auto entry = approvals_.find(slug);
  if (entry == approvals_.end() || !entry->is_object()) return std::nullopt;
  const auto expires = entry->find("expires_at");
  if (expires == entry->end() || !expires->is_string()) return std::nullopt;
  return parse_iso_instant(expires->get<std::string>());
}

void AdultApprovedManager::save_locked() {
  const FileResult written = write_json_atomic(file_, approvals_);
  if (!written.ok) console::print("⚠️ Błąd zapisu: {}", written.error);
}

bool AdultApprovedManager::approve(const std::string& slug, int hours) {
  const system_clock::time_point local = options_.clock->now();
  std::lock_guard lock(mutex_);
  // The offset is read once under the lock, so the time and its written form agree: UTC text when
  // the server's clock is used, local text otherwise.
  const bool server_clock = server_offset_.has_value();
  const system_clock::time_point now = server_clock ? local + *server_offset_ : local;
  const system_clock::time_point expiry = now + std::chrono::hours(hours);
  const auto text = [server_clock](system_clock::time_point time) {
    return server_clock ? iso_utc(time) : iso_local(time);
  };
  nlohmann::ordered_json entry;
  entry["approved_at"] = text(now);
  entry["expires_at"] = text(expiry);
  entry["hours"] = hours;
  entry["station_slug"] = slug;
  // A second approval replaces the first whole; its hours count from now and are not added to the
  // time left.
  approvals_[slug] = std::move(entry);
  save_locked();
  console::print("✅ Zatwierdzono {} do {}", slug, text(expiry));
  return true;
}

bool AdultApprovedManager::is_approved(const std::string& slug) {
  const system_clock::time_point now = trusted_now();
  std::lock_guard lock(mutex_);
  const auto entry = approvals_.find(slug);
  if (entry == approvals_.end() || !entry->is_object() || !entry->contains("expires_at"))
    return false;
  const auto expiry = expiry_locked(slug);
  if (!expiry) return false;
  // The expiry instant itself no longer counts as approved, in line with get_remaining_time and
  // cleanup_expired.
  if (now < *expiry) return true;
  // Only an entry with a readable expiry in the past is deleted; one without it is refused but
  // stays in the file.
  approvals_.erase(slug);
  save_locked();
  return false;
}

void AdultApprovedManager::remove_approval(const std::string& slug) {
  std::lock_guard lock(mutex_);
  if (!approvals_.contains(slug)) return;
  approvals_.erase(slug);
  save_locked();
  console::print("🗑️ Usunięto zgodę dla {}", slug);
}

// Only reports: an expired entry reads "Wygasła" and is left for is_approved or the sweep to
// delete.
std::string AdultApprovedManager::get_remaining_time(const std::string& slug) {
  const system_clock::time_point now = trusted_now();
  std::lock_guard lock(mutex_);
  const auto entry = approvals_.find(slug);
  if (entry == approvals_.end()) return "Brak zgody";
  if (!entry->is_object() || !entry->contains("expires_at")) return "Brak daty";
  const auto expiry = expiry_locked(slug);
  if (!expiry) return "Błąd";
  if (now >= *expiry) return "Wygasła";
  return remaining_time_text(*expiry - now);
}

void AdultApprovedManager::cleanup_expired() {
  const system_clock::time_point now = trusted_now();
  std::lock_guard lock(mutex_);
  // Slugs are collected first, because erasing from the map during the loop would invalidate its
  // iterators.
  std::vector<std::string> expired;
  for (const auto& [slug, entry] : approvals_.items()) {
    const auto expiry = expiry_locked(slug);
    if (expiry && *expiry <= now) expired.push_back(slug);
  }
  for (const std::string& slug : expired) {
    approvals_.erase(slug);
    console::print("🗑️ Wygasła zgoda dla {}", slug);
  }
  // One save covers the whole batch, and a sweep that found nothing leaves the file alone.
  if (!expired.empty()) save_locked();
}

std::string remaining_time_text(system_clock::duration remaining) {
  const long long total = std::chrono::duration_cast<std::chrono::seconds>(remaining).count();
  // Each unit is taken from what the larger one leaves: 93784 s is 1 day, 2 h, 3 min and 4 s,
  // shown as "1d 02:03:04". Below one day the prefix is omitted.
  const long long days = total / 86400;
  const long long hours = total % 86400 / 3600;
  const long long minutes = total % 3600 / 60;
  const long long seconds = total % 60;
  const std::string clock = fmt::format("{:02}:{:02}:{:02}", hours, minutes, seconds);
  return days > 0 ? fmt::format("{}d {}", days, clock) : clock;
}

}  // namespace zorvex
