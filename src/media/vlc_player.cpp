/*
 * Plays streams through libVLC and reports their progress as the states of RadioPlayer. create()
 * builds the libVLC instance and its player, then registers on_event() for four event types; those
 * events are translated and passed to the listener by report(). state() asks libVLC directly
 * instead, so it also covers conditions for which no event is registered. The listener is guarded
 * by a mutex because libVLC raises events on its own threads.
 */
#include "media/vlc_player.h"

#include <vlc/vlc.h>

#include <algorithm>

namespace zorvex {
namespace {

// Used for both attaching and detaching, so the two stay in step.
constexpr libvlc_event_type_t EVENTS[] = {libvlc_MediaPlayerOpening, libvlc_MediaPlayerPlaying,
                                          libvlc_MediaPlayerEndReached,
                                          libvlc_MediaPlayerEncounteredError};

// libvlc_errmsg gives null when no error is recorded. The text is copied because later libVLC
// calls may replace it.
std::string vlc_error(const char* fallback) {
  const char* message = libvlc_errmsg();
  return message && *message ? std::string(message) : std::string(fallback);
}

}  // namespace

std::unique_ptr<VlcPlayer> VlcPlayer::create(const std::vector<std::string>& arguments,
                                             std::string& error) {
  std::vector<const char*> argv;
  argv.reserve(arguments.size());
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  libvlc_instance_t* instance = libvlc_new(static_cast<int>(argv.size()), argv.data());
  if (!instance) {
    error = vlc_error("nie można uruchomić libVLC (brak wtyczek?)");
    return nullptr;
  }
  libvlc_media_player_t* player = libvlc_media_player_new(instance);
  if (!player) {
    // The message is read before the instance is released.
    error = vlc_error("nie można utworzyć odtwarzacza");
    libvlc_release(instance);
    return nullptr;
  }
  // The object must exist before events are attached, since its address is the user data that
  // on_event() receives.
  auto created = std::unique_ptr<VlcPlayer>(new VlcPlayer(instance, player));
  libvlc_event_manager_t* events = libvlc_media_player_event_manager(player);
  for (const libvlc_event_type_t type : EVENTS)
    libvlc_event_attach(events, type, &VlcPlayer::on_event, created.get());
  return created;
}

VlcPlayer::VlcPlayer(libvlc_instance_t* instance, libvlc_media_player_t* player)
    : instance_(instance), player_(player) {}

VlcPlayer::~VlcPlayer() {
  // Events are detached first so that stopping does not call back into an object being destroyed.
  // The player goes before the instance it was created on.
  libvlc_event_manager_t* events = libvlc_media_player_event_manager(player_);
  for (const libvlc_event_type_t type : EVENTS)
    libvlc_event_detach(events, type, &VlcPlayer::on_event, this);
  libvlc_media_player_stop(player_);
  libvlc_media_player_release(player_);
  libvlc_release(instance_);
}

// Shares its mutex with report(), so once this returns the previous listener is neither running
// nor called again.
void VlcPlayer::set_listener(Listener listener) {
  std::lock_guard lock(listener_mutex_);
  listener_ = std::move(listener);
}

std::pair<bool, std::string> VlcPlayer::start(const std::string& url, int volume) {
  libvlc_media_t* media = libvlc_media_new_location(instance_, url.c_str());
  if (!media) return {false, vlc_error("nie można otworzyć adresu strumienia")};
  libvlc_media_add_option(media, NETWORK_CACHING);
  libvlc_media_add_option(media, LIVE_CACHING);
  libvlc_media_player_set_media(player_, media);
  // The player holds its own reference to the media, so ours can be dropped at once.
  libvlc_media_release(media);
  set_volume(volume);
  // A result of 0 means only that playback was started; a stream that fails later arrives as an
  // Error event.
  if (libvlc_media_player_play(player_) != 0)
    return {false, vlc_error("nie można rozpocząć odtwarzania")};
  return {true, {}};
}

void VlcPlayer::stop() { libvlc_media_player_stop(player_); }

void VlcPlayer::set_volume(int volume) {
  // libVLC takes up to 200 and refuses negatives.
  libvlc_audio_set_volume(player_, std::clamp(volume, 0, 100));
}

// Buffering counts as Opening and a paused stream as Playing. A player that is stopped or has not
// been started gives Idle.
RadioPlayer::State VlcPlayer::state() const {
  switch (libvlc_media_player_get_state(player_)) {
    case libvlc_Opening:
    case libvlc_Buffering: return State::Opening;
    case libvlc_Playing:
    case libvlc_Paused: return State::Playing;
    case libvlc_Ended: return State::Ended;
    case libvlc_Error: return State::Error;
    default: return State::Idle;
  }
}

void VlcPlayer::on_event(const libvlc_event_t* event, void* self) {
  switch (event->type) {
    case libvlc_MediaPlayerOpening: static_cast<VlcPlayer*>(self)->report(State::Opening); break;
    case libvlc_MediaPlayerPlaying: static_cast<VlcPlayer*>(self)->report(State::Playing); break;
    case libvlc_MediaPlayerEndReached: static_cast<VlcPlayer*>(self)->report(State::Ended); break;
    case libvlc_MediaPlayerEncounteredError:
      static_cast<VlcPlayer*>(self)->report(State::Error);
      break;
    default: break;
  }
}

// The listener runs with the mutex held, so it must not call set_listener(): the mutex is not
// recursive and would deadlock.
void VlcPlayer::report(State state) {
  std::lock_guard lock(listener_mutex_);
  if (listener_) listener_(state);
}

}  // namespace zorvex
