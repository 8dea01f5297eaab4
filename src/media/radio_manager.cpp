/*
 * Plays one radio station at a time and keeps the station list, the now-playing text and the
 * listener statistics up to date around it. A start goes from play() through the consent check to
 * start_playback(), which opens the stream, starts the pings and arms an opening timeout; stop()
 * undoes this. Player reports and timers come back as posted UI-thread calls and are matched
 * against generation_, so those of an earlier stream are dropped. mutex_ guards what background
 * threads share with the UI thread; it is not recursive and is not held during network calls or
 * calls to methods that lock it.
 */
#include "media/radio_manager.h"

#include "core/console.h"
#include "core/dispatcher.h"
#include "core/time_text.h"
#include "core/version.h"
#include "media/adult_approved_manager.h"
#include "media/radio_host.h"

#include <fmt/format.h>

#include <algorithm>
#include <random>

namespace zorvex {
namespace {

// Joins the clock's seconds with a random number from 1000 to 9999, for example "1700000000-4821".
// Two managers made in the same second share an id only if they also draw the same suffix.
std::string make_listener_id() {
  std::random_device seed;
  std::uniform_int_distribution<int> suffix(1000, 9999);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  return fmt::format("{}-{}", seconds, suffix(seed));
}

// A missing key or a value that is not a string, such as null, gives an empty string instead of a
// JSON exception on the poller's thread.
std::string song_field(const nlohmann::ordered_json& song, const char* key) {
  const auto it = song.find(key);
  return it != song.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The comparison is case-sensitive, and an empty address fails it. start_playback() therefore also
// refuses the empty record it gets when the current slug is not in the list.
bool plays_over_http(const std::string& url) {
  return url.starts_with("http://") || url.starts_with("https://");
}

std::string name_or_unknown(const RadioStation& station) {
  return station.name.empty() ? "Unknown" : station.name;
}

}  // namespace

// ordered_json keeps keys in the order of insertion, so the order of these assignments is the
// order in the sent document.
nlohmann::ordered_json listener_event(int station_id, const std::string& listener_id,
                                      const std::string& username, const std::string& action,
                                      const std::string& window_title,
                                      const std::string& timestamp) {
  nlohmann::ordered_json event;
  event["station_id"] = station_id;
  event["listener_id"] = listener_id;
  event["username"] = username;
  event["action"] = action;
  event["user_agent"] = std::string(USER_AGENT);
  event["window_title"] = window_title;
  event["timestamp"] = timestamp;
  return event;
}

RadioManager::RadioManager(AdultApprovedManager& approvals, Options options)
    : approvals_(approvals), options_(std::move(options)), listener_id_(make_listener_id()) {
  // Filled before any thread starts, so no lock is needed here, and load_stations() finds a list
  // to merge into. The built-in stations can be used while the server's answer is still on its
  // way.
  stations_ = built_in_stations(options_.stream_url, options_.radio_server_url);
  workers_.spawn([this] { load_stations(); });

  // Its line keeps its place on the console.
  player_made_ = std::async(std::launch::async, [make = options_.make_player,
                                                 place = console::Place()]() mutable {
    std::unique_ptr<RadioPlayer> player;
    place.fill([&] {
      std::string error;
      // Without a make_player function both the player and the error stay empty, and the fallback
      // text below is printed. The lambda holds copies and not this, so it touches no member of
      // the manager.
      if (make) player = make(error);
      if (player)
        console::line("✅ VLC gotowy");
      else
        console::print("⚠️ Błąd VLC: {}", error.empty() ? "libVLC niedostępne" : error);
    });
    return player;
  });

  metadata_poller_.start(options_.metadata_interval, [this] { fetch_metadata(); },
                         std::chrono::milliseconds(0));
  console::print("🎵 Radio Manager gotowy (listener: {})", listener_id_);
}

RadioManager::~RadioManager() { shutdown(); }

void RadioManager::shutdown() {
  // The destructor calls this again after an explicit shutdown(); exchange() lets only the first
  // call through. Setting the flag first also makes get() give up requests that would otherwise
  // hold up the waits below.
  if (stopping_.exchange(true)) return;
  metadata_poller_.stop();
  stop();
  // The listener is removed before the player is destroyed, so nothing is reported into a manager
  // being torn down. player() may wait here for a player that is still being made, which is then
  // released as well.
  if (player()) player_->set_listener({});
  player_.reset();  // releases libVLC
  // Expires the weak guards, so calls already posted to the UI thread no longer run.
  alive_.reset();
  workers_.wait();
}

void RadioManager::set_parent_master(RadioHost* window) { host_ = window; }

RadioPlayer* RadioManager::player() {
  // get() empties the future, so the first call takes over the player and later calls land here.
  // The result is null when the player could not be made, so callers must check it.
  if (!player_made_.valid()) return player_.get();
  player_ = player_made_.get();
  if (player_)
    player_->set_listener([this, guard = std::weak_ptr<int>(alive_)](RadioPlayer::State state) {
      // The generation is read when the player reports, not when the UI thread handles the report.
      // A report stamped 1 is dropped if stop() has raised the counter to 2 in the meantime.
      const int generation = generation_.load();
      ui::post(guard, [this, state, generation] { on_player_state(state, generation); });
    });
  return player_.get();
}

net::Response RadioManager::get(const std::string& url, std::chrono::seconds timeout) {
  net::Request request = net::Request::get(url).with_timeouts(timeout, timeout);
  // Only requests made through here end early on shutdown. Listener events are sent without this
  // check, so the last "stop" event is not given up because stopping_ is set.
  request.keep_going = [this] { return !stopping_.load(); };
  return http_.send(request);
}

// Runs on a worker thread. No answer, a status other than 200, invalid JSON or an empty merge
// result leaves the list as it was.
void RadioManager::load_stations() {
  console::line("🔄 Pobieranie stacji radiowych z serwera...");
  const net::Response response = get(options_.api_url + "/api/radios", STATIONS_TIMEOUT);
  if (!response.answered()) {
    // During shutdown the error is expected, because get() gives up the request, so it is not
    // printed.
    if (!stopping_) console::print("⚠️ Błąd: {}", response.error);
    return;
  }
  if (response.status != 200) return;
  const auto body = response.json();
  if (!body) {
    console::line("⚠️ Błąd: odpowiedź serwera nie jest poprawnym JSON-em");
    return;
  }
  // Locked only after the answer is in; otherwise UI-thread getters could be blocked for as long
  // as the request takes.
  std::lock_guard lock(mutex_);
  if (auto merged = merge_server_stations(*body, stations_)) stations_ = std::move(*merged);
}

StationList RadioManager::get_stations_list() const {
  std::lock_guard lock(mutex_);
  return stations_;
}

std::vector<std::string> RadioManager::get_stations_slugs() const {
  std::lock_guard lock(mutex_);
  return stations_.slugs();
}

RadioStation RadioManager::get_current_station() const {
  std::lock_guard lock(mutex_);
  const RadioStation* station = stations_.find(current_slug_);
  // Returns a copy made under the lock, since load_stations() may replace the list that this
  // pointer points into.
  if (station) return *station;
  RadioStation none;
  none.icon.clear();
  return none;
}

std::string RadioManager::get_station_url() const { return get_current_station().url; }

// Takes mutex_ itself, so a caller that already holds it would deadlock.
std::string RadioManager::slug_or_current(const std::string& slug) const {
  if (!slug.empty()) return slug;
  std::lock_guard lock(mutex_);
  return current_slug_;
}

// Unlike slug_or_current(), an empty slug is looked up as it stands and does not mean the current
// station.
std::optional<RadioStation> RadioManager::find_station(const std::string& slug) const {
  std::lock_guard lock(mutex_);
  const RadioStation* station = stations_.find(slug);
  return station ? std::optional<RadioStation>(*station) : std::nullopt;
}

StationFlags RadioManager::get_station_flags(const std::string& slug) const {
  const auto station = find_station(slug_or_current(slug));
  // An unknown slug gives default-constructed flags, not an error.
  return station ? station->flags : StationFlags{};
}

bool RadioManager::has_adult_content(const std::string& slug) const {
  return get_station_flags(slug).need_consent();
}

std::vector<std::string> RadioManager::get_warning_message(const std::string& slug) const {
  return get_station_flags(slug).warning_texts();
}

bool RadioManager::is_adult_approved(const std::string& slug) const {
  return approvals_.is_approved(slug_or_current(slug));
}

bool RadioManager::approve_adult_content(const std::string& slug) {
  return approvals_.approve(slug_or_current(slug), AdultApprovedManager::DEFAULT_HOURS);
}

std::string RadioManager::get_remaining_approval_time(const std::string& slug) const {
  return approvals_.get_remaining_time(slug_or_current(slug));
}

// Either action may run before this returns: on_accept when there is nothing to warn about,
// on_reject when there is no window. Callers must therefore set their pending state before the
// call. With a window the answer comes later, or not at all if the dialog is closed by its frame.
void RadioManager::show_warning_dialog(const std::string& slug, const std::string& station_name,
                                       std::function<void()> on_accept,
                                       std::function<void()> on_reject) {
  const std::vector<std::string> warnings = get_warning_message(slug);
  if (warnings.empty()) {
    if (on_accept) on_accept();
    return;
  }
  if (!host_) {
    // Without a window nobody can answer: nothing flagged plays unasked.
    console::print("⚠️ Brak okna, które zapytałoby o zgodę na stację {}", station_name);
    if (on_reject) on_reject();
    return;
  }
  host_->show_radio_warning_dialog(station_name, warnings, slug, std::move(on_accept),
                                   std::move(on_reject));
}

// A true result does not mean that the station has changed: it is also returned while the consent
// dialog is open. Only an unknown slug gives false. With force the consent check is skipped here,
// though play() still makes its own.
RadioManager::Result RadioManager::switch_station(const std::string& slug, bool force) {
  const auto station = find_station(slug);
  if (!station) return {false, "Nie znaleziono: " + slug};
  if (slug == slug_or_current({})) return {true, "To już aktualna stacja"};
  if (!force && station->flags.need_consent() && !approvals_.is_approved(slug)) {
    pending_slug_ = slug;
    show_warning_dialog(
        slug, name_or_unknown(*station),
        [this] {
          if (!pending_slug_) return;
          // Copied out before the reset, which would destroy the string. A dialog closed by its
          // frame leaves pending_slug_ set until the next request overwrites it.
          const std::string target = *pending_slug_;
          pending_slug_.reset();
          approve_adult_content(target);
          _switch_to(target);
        },
        [this] { pending_slug_.reset(); });
    return {true, "Wymagane potwierdzenie"};
  }
  _switch_to(slug);
  return {true, "Przełączono na " + name_or_unknown(*station)};
}

void RadioManager::_switch_to(const std::string& slug) {
  const bool was_playing = is_playing_.load();
  // Playback ends before the slug changes, because send_listener_event() looks up the current
  // station; afterwards the event would carry the new station's id.
  if (was_playing) {
    send_listener_event("stop");
    stop();
  }
  {
    std::lock_guard lock(mutex_);
    current_slug_ = slug;
    current_song_ = NO_SONG;
    current_artist_.clear();
  }
  if (!was_playing) return;
  // Each resume gets a number that is not used again, and stop() and start_playback() set the
  // token to 0, so an outdated call finds a mismatch. A second switch within the gap finds nothing
  // playing and leaves the token alone; the waiting call then plays whichever station is current
  // by then.
  const int token = resume_token_ = ++resume_sequence_;
  ui::post(
      alive_,
      [this, token] {
        if (resume_token_ != token) return;  // stopped or started meanwhile
        // Goes through play() and not start_playback(), so a forced switch to a flagged station
        // without approval asks for consent here.
        play();
      },
      static_cast<int>(options_.switch_gap.count()));
}

RadioManager::Result RadioManager::play() {
  if (is_playing_) return {true, "Radio już gra"};
  const std::string slug = slug_or_current({});
  if (has_adult_content(slug) && !approvals_.is_approved(slug)) {
    pending_play_ = true;
    const auto station = find_station(slug);
    show_warning_dialog(
        slug, station ? name_or_unknown(*station) : "Unknown",
        [this, slug] {
          pending_play_ = false;
          approve_adult_content(slug);
          // The user may have switched while the dialog was open. The approval is kept for the
          // station that was asked about, but playback starts only if it is still the current one.
          if (slug == slug_or_current({})) start_playback();
        },
        [this] { pending_play_ = false; });
    return {true, "Wymagane potwierdzenie"};
  }
  return start_playback();
}

RadioManager::Result RadioManager::start_playback() {
  // Cancels a resume still waiting from a switch, which this start replaces.
  resume_token_ = 0;
  if (is_playing_) return {true, "Radio już gra"};
  if (!player()) return {false, "VLC niedostępne"};
  const RadioStation station = get_current_station();
  if (!plays_over_http(station.url)) {
    const std::string error = "Nieobsługiwany adres strumienia: " + station.url;
    console::print("❌ Błąd: {}", error);
    return {false, error};
  }
  // Set before the player starts, because a report may arrive during start(). It then carries the
  // new generation and is not taken for one of the previous stream.
  is_playing_ = true;
  const int generation = ++generation_;
  send_listener_event("start");
  const auto [started, error] = player_->start(station.url, volume_);
  if (!started) {
    console::print("❌ Błąd: {}", error);
    is_playing_ = false;
    // Outdates reports made during the failed start, which would otherwise match the current
    // generation.
    ++generation_;
    return {false, error};
  }
  // The loop's callback only posts, because send_listener_event() reads host_, which belongs to
  // the UI thread. is_playing_ is checked again there, since playback may have stopped after the
  // ping was posted.
  pings_.start(options_.ping_interval, [this, guard = std::weak_ptr<int>(alive_)] {
    ui::post(guard, [this] {
      if (is_playing_) send_listener_event("ping");
    });
  });
  ui::post(
      alive_,
      [this, generation] {
        // With the default timeout this runs 15 seconds after the start. A stop or restart in
        // between has raised the generation, so an old timer cannot end a newer stream.
        if (generation != generation_.load() || !is_playing_ || !player_) return;
        if (player_->state() != RadioPlayer::State::Playing)
          playback_failed(fmt::format("Stacja {} nie odpowiada", name_or_unknown(get_current_station())));
      },
      static_cast<int>(options_.opening_timeout.count()));
  return {true, "Odtwarzanie"};
}

// May be called when nothing is playing: exchange() reports whether this call ended playback, and
// only then is the event sent from here. Even so, it cancels a waiting resume and outdates earlier
// reports.
RadioManager::Result RadioManager::stop() {
  resume_token_ = 0;
  const bool was_playing = is_playing_.exchange(false);
  ++generation_;
  pings_.stop();
  if (player()) player_->stop();
  if (was_playing) send_listener_event("stop");
  return {true, "Zatrzymano"};
}

RadioPlayer::State RadioManager::player_state() const {
  // Reads player_ directly, as player() could block. The state is Idle until some call to player()
  // has taken the player over.
  return player_ ? player_->state() : RadioPlayer::State::Idle;
}

RadioManager::Result RadioManager::toggle() { return is_playing_ ? stop() : play(); }

void RadioManager::set_volume(double fraction) {
  // Out-of-range values are clamped and the percentage is cut, not rounded: 0.555 gives 55, 1.7
  // gives 100 and -0.2 gives 0. The value is kept without a player too, and start_playback()
  // passes it on.
  volume_ = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100.0);
  if (player()) player_->set_volume(volume_);
}

void RadioManager::on_player_state(RadioPlayer::State state, int generation) {
  // Runs on the UI thread, some time after the report, so the stream it belongs to may already
  // have been stopped or replaced.
  if (generation != generation_.load() || !is_playing_ || !player_) return;
  const std::string name = name_or_unknown(get_current_station());
  switch (state) {
    case RadioPlayer::State::Playing:
      // The player takes a volume only once its audio output exists.
      player_->set_volume(volume_);
      break;
    case RadioPlayer::State::Error:
      playback_failed(fmt::format("Nie można odtworzyć stacji {}", name));
      break;
    case RadioPlayer::State::Ended:
      playback_failed(fmt::format("Stacja {} przestała nadawać", name));
      break;
    default: break;
  }
}

void RadioManager::playback_failed(const std::string& problem) {
  console::print("❌ {}", problem);
  // Must come before the lock: stop() sends a listener event, which reads the current station
  // under mutex_, and locking it twice would deadlock.
  stop();
  std::lock_guard lock(mutex_);
  problem_ = problem;
}

std::optional<std::string> RadioManager::take_playback_problem() {
  std::lock_guard lock(mutex_);
  // Reading clears the message, so a second call returns nothing until playback fails again.
  return std::exchange(problem_, std::nullopt);
}

std::string RadioManager::get_current_song() const {
  std::lock_guard lock(mutex_);
  return current_song_.empty() ? std::string(NO_SONG) : current_song_;
}

std::string RadioManager::get_current_artist() const {
  std::lock_guard lock(mutex_);
  return current_artist_;
}

RadioStatus RadioManager::get_status() const {
  const RadioStation station = get_current_station();
  RadioStatus status;
  status.is_playing = is_playing_;
  // Turns whole percent back into a fraction: 55 becomes 0.55.
  status.volume = volume_ / 100.0;
  status.current_song = get_current_song();
  status.current_artist = get_current_artist();
  status.current_station = name_or_unknown(station);
  status.station_slug = slug_or_current({});
  status.listener_id = listener_id_;
  status.has_adult_content = station.flags.need_consent();
  status.is_adult_approved = approvals_.is_approved(status.station_slug);
  return status;
}

void RadioManager::fetch_metadata() {
  // Works on a copy, so the request below runs without the lock. The slug in it is compared with
  // the current one once the answer is in.
  const RadioStation station = get_current_station();
  // A station without an id has no now-playing document of its own to ask for.
  if (station.slug.empty() || station.station_id == 0) return;
  const net::Response response = get(
      fmt::format("{}/api/nowplaying/{}", options_.radio_server_url, station.station_id),
      METADATA_TIMEOUT);
  if (!response.answered()) {
    if (!stopping_) console::print("⚠️ Błąd metadata: {}", response.error);
    return;
  }
  if (response.status != 200) return;
  const auto body = response.json();
  if (!body || !body->is_object()) {
    console::line("⚠️ Błąd metadata: odpowiedź nie jest obiektem JSON");
    return;
  }
  const auto online = body->find("is_online");
  // A missing or non-boolean "is_online" counts as offline.
  const bool is_online = online != body->end() && online->is_boolean() && online->get<bool>();
  std::string text, artist;
  if (is_online) {
    const auto now_playing = body->find("now_playing");
    if (now_playing != body->end() && now_playing->is_object()) {
      const auto song = now_playing->find("song");
      if (song != now_playing->end() && song->is_object()) {
        text = song_field(*song, "text");
        artist = song_field(*song, "artist");
      }
    }
  }
  std::lock_guard lock(mutex_);
  // The user may have switched while the answer was on its way.
  if (current_slug_ != station.slug) return;
  if (!is_online) {
    if (current_song_ != OFFLINE_SONG) {
      current_song_ = OFFLINE_SONG;
      current_artist_.clear();
    }
    return;
  }
  // Polls keep returning the same song, so only a changed text is stored and printed. After an
  // offline spell the text differs from OFFLINE_SONG, so the same song is shown again.
  if (!text.empty() && text != current_song_) {
    current_song_ = text;
    current_artist_ = artist;
    console::print("🎵 {}", text);
  }
}

// Collects the station, user, title and time right away on the caller's thread, so a queued event
// still describes the moment it was raised even if the station changes before it is sent.
void RadioManager::send_listener_event(const std::string& action) {
  const RadioStation station = get_current_station();
  // Statistics of a station without an id would be counted for another one.
  if (station.station_id == 0) return;
  std::string username;
  // A missing function, no name and an empty name all end up as "Anonymous".
  if (options_.username)
    if (const auto name = options_.username(); name && !name->empty()) username = *name;
  std::string title = host_ ? host_->radio_window_title() : std::string();
  const nlohmann::ordered_json event =
      listener_event(station.station_id, listener_id_, username.empty() ? "Anonymous" : username,
                     action, title.empty() ? "ZorvexLauncher" : title, iso_now());
  const std::string url =
      fmt::format("{}/api/nowplaying/{}/listener", options_.radio_server_url, station.station_id);
  {
    std::lock_guard lock(outbox_mutex_);
    outbox_.emplace_back(url, event);
    // The running sender will pick this event up: it clears sending_ only under the same lock,
    // after finding the queue empty.
    if (sending_) return;
    sending_ = true;
  }
  // One sender at a time drains the queue, so the server hears a station's events in order.
  senders_.spawn([this] {
    for (;;) {
      std::pair<std::string, nlohmann::ordered_json> next;
      {
        std::lock_guard lock(outbox_mutex_);
        // Checking the queue and clearing the flag must happen under one lock. Otherwise an event
        // added in between would see sending_ still true, start no sender and stay in the queue
        // until the next event.
        if (outbox_.empty()) {
          sending_ = false;
          return;
        }
        next = std::move(outbox_.front());
        outbox_.pop_front();
      }
      // Sent outside the lock, so the UI thread can queue more events meanwhile. The response is
      // ignored: a failed event is not retried, and the loop goes on to the next.
      http_.send(net::Request::post_json(next.first, next.second)
                     .with_timeouts(LISTENER_TIMEOUT, LISTENER_TIMEOUT));
    }
  });
}

}  // namespace zorvex
