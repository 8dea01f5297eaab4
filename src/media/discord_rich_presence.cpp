/*
 * Queues presence requests and lets one worker thread carry them out in order. The public calls
 * build a command and hand it to enqueue(), which may merge it into a waiting update; run() takes
 * commands off the queue and handle() passes them to the IPC client. queue_lock_ guards the queue
 * and its flags, while state_lock_ guards the game and start time, which current_game() reads from
 * other threads. Updates reach Discord only after a Connect has succeeded.
 */
#include "media/discord_rich_presence.h"

#include "core/console.h"

#include <exception>

namespace zorvex::media {
namespace {

std::int64_t system_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool web_address(std::string_view url) {
  return url.starts_with("https://") || url.starts_with("http://");
}

// At most `limit` bytes, never ending inside a character.
std::string cut_utf8(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // Steps back over UTF-8 continuation bytes (10xxxxxx). With a limit of 128 and a four-byte emoji
  // at bytes 126 to 129, it moves from 128 to 126 and the whole emoji goes.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}


}  // namespace

DiscordRichPresence::DiscordRichPresence(Options options) : options_(std::move(options)) {
  // Must be set before any update is queued, as update_presence() calls it without a check.
  if (!options_.now_seconds) options_.now_seconds = system_seconds;
  worker_ = std::thread([this] { run(); });
  if (options_.connect_at_start) connect();
}

DiscordRichPresence::~DiscordRichPresence() {
  {
    std::lock_guard lock(queue_lock_);
    // Set under the lock, so the worker cannot miss the wake-up between testing its condition and
    // going to sleep.
    stopping_ = true;
  }
  queue_changed_.notify_all();
  worker_.join();
}

void DiscordRichPresence::connect() { enqueue(Connect{}); }

void DiscordRichPresence::update_presence(std::optional<std::string> game_name, std::string state,
                                          std::string details,
                                          std::optional<std::string> large_image,
                                          std::optional<std::string> small_image,
                                          std::optional<std::vector<PresenceButton>> buttons) {
  // The time is taken on the calling thread, so a wait in the queue does not shift the start of
  // the game's clock.
  enqueue(Update{std::move(game_name), std::move(state), std::move(details),
                 std::move(large_image), std::move(small_image), std::move(buttons),
                 options_.now_seconds(), false});
}

void DiscordRichPresence::set_browsing_store() {
  update_presence(std::nullopt, "🛒 Przegląda sklep", "Szuka nowych gier", std::nullopt,
                  "store_icon");
}

void DiscordRichPresence::set_browsing_library() {
  update_presence(std::nullopt, "📚 Przegląda bibliotekę", "Przegląda swoje gry", std::nullopt,
                  "library_icon");
}

void DiscordRichPresence::set_playing_game(const std::string& game_name) {
  update_presence(game_name, "🎮 W grze", "Gra w " + game_name);
}

void DiscordRichPresence::set_idle() {
  update_presence(std::nullopt, "😴 Bezczynny", "Nie gra w żadną grę");
}

void DiscordRichPresence::set_in_chat(std::optional<std::string> friend_name) {
  update_presence(std::nullopt, "💬 W czacie",
                  friend_name ? "Rozmawia z " + *friend_name : "Przegląda wiadomości",
                  std::nullopt, "chat_icon");
}

void DiscordRichPresence::clear_presence() { enqueue(Clear{}); }

void DiscordRichPresence::disconnect() { enqueue(Disconnect{}); }

std::optional<std::string> DiscordRichPresence::current_game() const {
  std::lock_guard lock(state_lock_);
  return current_game_;
}

void DiscordRichPresence::wait_until_idle() {
  std::unique_lock lock(queue_lock_);
  // An empty queue is not enough: the last command may have been taken off and still be running,
  // which busy_ shows.
  queue_changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void DiscordRichPresence::enqueue(Command command) {
  {
    std::lock_guard lock(queue_lock_);
    Update* next = std::get_if<Update>(&command);
    // Only the last command can be replaced. An update behind a waiting Clear or Disconnect is
    // added after it, so the order of requests holds.
    Update* waiting = queue_.empty() ? nullptr : std::get_if<Update>(&queue_.back());
    if (next && waiting) {
      // The waiting activity is never shown; its game change still starts the clock as if it
      // had been.
      if (waiting->game_name != next->game_name) {
        // If game A waits and B is called at 105, B replaces A with its clock at 105. Another B at
        // 110 takes the branch below and keeps 105 and the forced restart.
        next->restart_clock = true;
      } else {
        next->restart_clock = waiting->restart_clock;
        next->called_at = waiting->called_at;
      }
      *waiting = std::move(*next);
    } else {
      queue_.push_back(std::move(command));
    }
  }
  // Workers and wait_until_idle() share this condition variable, so all waiters are woken and test
  // their own condition.
  queue_changed_.notify_all();
}

void DiscordRichPresence::run() {
  std::unique_lock lock(queue_lock_);
  for (;;) {
    queue_changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and everything sent
    Command command = std::move(queue_.front());
    queue_.pop_front();
    // Set before the lock is released, so that no waiter sees an empty queue and an idle worker
    // while the command runs. The exchange itself runs unlocked, leaving callers free to queue
    // more.
    busy_ = true;
    lock.unlock();
    std::visit([this](auto& request) { handle(request); }, command);
    lock.lock();
    busy_ = false;
    queue_changed_.notify_all();
  }
}

void DiscordRichPresence::handle(Connect&) {
  if (options_.client_id.empty()) {
    console::line("⚠️ Discord Rich Presence wyłączony: brak identyfikatora aplikacji");
    connected_ = false;
    return;
  }
  // The result is ignored: a client already closed only reports that there was nothing to close.
  if (rpc_) rpc_->close();
  rpc_ = std::make_unique<DiscordIpcClient>(options_.client_id, options_.ipc);
  const auto [success, error] = rpc_->connect();
  connected_ = success;
  if (success)
    console::line("✅ Discord Rich Presence połączony!");
  else
    console::print("⚠️ Discord błąd połączenia: {}", error);
}

void DiscordRichPresence::handle(Update& update) {
  // Without a connection the update is dropped, not kept for later, and the current game stays as
  // it was.
  if (!connected_ || !rpc_) return;
  {
    std::lock_guard lock(state_lock_);
    // The same game with new texts keeps its start time, so the elapsed time shown runs on.
    if (update.restart_clock || update.game_name != current_game_) {
      start_time_ = update.called_at;
      current_game_ = update.game_name;
    }
  }
  // Called after the block above has released state_lock_: activity_for() takes the same mutex,
  // which cannot be locked twice by one thread.
  const auto [success, error] = rpc_->set_activity(activity_for(update));
  if (!success) {
    console::print("⚠️ Discord błąd aktualizacji: {}", error);
    // Later updates are dropped from here on until a Connect succeeds.
    connected_ = false;
    return;
  }
  const std::string& game = update.game_name ? *update.game_name : std::string();
  console::print("🎮 Discord zaktualizowany: {}",
                 !game.empty() ? game : !update.state.empty() ? update.state : "W menu");
}

nlohmann::json DiscordRichPresence::activity_for(const Update& update) const {
  const bool playing = update.game_name && !update.game_name->empty();
  nlohmann::json activity = nlohmann::json::object();
  const std::string state =
      !update.state.empty() ? update.state : playing ? "🎮 W grze" : "🌌 Przegląda launcher";
  const std::string details = !update.details.empty() ? update.details
                              : playing               ? "Gra w " + *update.game_name
                                                      : "Zorvex Launcher";
  activity["state"] = cut_utf8(state, MAX_TEXT_BYTES);
  activity["details"] = cut_utf8(details, MAX_TEXT_BYTES);
  {
    std::lock_guard lock(state_lock_);
    // No stamp is sent until a game has first been set, since an update without one does not
    // differ from the initial state.
    if (start_time_) activity["timestamps"] = {{"start", *start_time_}};
  }
  // An empty image key counts as not given, so the default image is used.
  const auto given = [](const std::optional<std::string>& key) {
    return key && !key->empty() ? std::optional<std::string>(*key) : std::nullopt;
  };
  activity["assets"] = {
      {"large_image", given(update.large_image).value_or(std::string(LARGE_IMAGE))},
      {"small_image", given(update.small_image)
                          .value_or(std::string(playing ? SMALL_IMAGE_GAME : SMALL_IMAGE_IDLE))}};
  // A given list is used even when empty, which leaves the activity without buttons; only a
  // missing list brings the default one.
  std::vector<PresenceButton> buttons;
  if (update.buttons)
    buttons = *update.buttons;
  else if (web_address(options_.launcher_url))
    buttons.push_back({"🌌 Pobierz Zorvex", options_.launcher_url});
  if (!buttons.empty()) {
    nlohmann::json list = nlohmann::json::array();
    for (const PresenceButton& button : buttons)
      list.push_back({{"label", button.label}, {"url", button.url}});
    activity["buttons"] = std::move(list);
  }
  return activity;
}

void DiscordRichPresence::handle(Clear&) {
  if (!rpc_) return;
  const auto [success, error] = rpc_->clear_activity();
  if (success)
    console::line("🧹 Discord status wyczyszczony");
  else
    console::print("⚠️ Błąd czyszczenia Discord: {}", error);
}

void DiscordRichPresence::handle(Disconnect&) {
  if (rpc_ && rpc_->is_open()) {
    if (const auto [success, error] = rpc_->close(); !success)
      console::print("⚠️ Błąd rozłączania Discord: {}", error);
  }
  connected_ = false;
  // Forgetting the game makes the next update that names one start a new clock, even for the same
  // game.
  std::lock_guard lock(state_lock_);
  current_game_.reset();
  start_time_.reset();
}

}  // namespace zorvex::media
