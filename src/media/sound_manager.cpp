#include "media/sound_manager.h"

#include "core/console.h"
#include "core/dispatcher.h"
#include "media/sound_pack_download.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace zorvex {
namespace {

// Enough for a hover, a click and a chime at once, with room to spare.
constexpr int MIXER_CHANNELS = 16;
constexpr int MIXER_CHUNK_BYTES = 2048;

}  // namespace

void SoundManager::ChunkFree::operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }

SoundManager::SoundManager(Options options)
    : options_(std::move(options)), sounds_dir_(options_.home / "effects") {}

void SoundManager::open() {
  if (std::exchange(opened_, true)) return;
  place_->fill([this] {
    open_device();
    if (sound_files_present(sounds_dir_)) {
      console::line("✅ Efekty dźwiękowe już są pobrane");
    } else {
      console::line("🔊 Inicjalizacja: Pobieranie efektów dźwiękowych...");
      download_sounds();
    }
    if (mixer_open_) sounds_ = decode_sounds(sounds_dir_);
  });
  place_.reset();
  for (const std::string& action : std::exchange(asked_before_open_, {})) play(action);
}

void SoundManager::open_device() {
  // SDL would otherwise take SIGINT and SIGTERM for a quit event of its own, which nobody reads:
  // the launcher could no longer be ended by a signal.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  audio_up_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (audio_up_) {
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS,
                      MIXER_CHUNK_BYTES) == 0) {
      mixer_open_ = true;
      Mix_AllocateChannels(MIXER_CHANNELS);
    } else {
      // The audio subsystem stays up, idle, until the manager goes: quitting it waits for SDL's
      // device watcher (ALSA's) to see the quit at its next 100 ms tick, and here that wait
      // would hold the start on every machine without a sound device.
      Mix_Quit();
    }
  }
  if (mixer_open_)
    console::line("🔊 System dźwiękowy zainicjalizowany");
  else
    console::print("⚠️ Nie można zainicjalizować systemu dźwiękowego: {}", SDL_GetError());
}

SoundManager::~SoundManager() {
  stopping_ = true;
  workers_.wait();
  if (mixer_open_) {
    Mix_HaltChannel(-1);
    forget_sounds();
    Mix_CloseAudio();
    Mix_Quit();
  }
  if (audio_up_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SoundManager::play(std::string_view action) {
  if (!enabled_) return;
  if (!opened_) {
    if (std::find(asked_before_open_.begin(), asked_before_open_.end(), action) ==
        asked_before_open_.end())
      asked_before_open_.emplace_back(action);
    return;
  }
  if (!mixer_open_ || downloading_) return;
  const auto index = sound_index(action);
  if (!index || !sounds_[*index]) return;
  if (Mix_PlayChannel(-1, sounds_[*index].get(), 0) < 0)
    console::print("⚠️ Błąd odtwarzania dźwięku '{}': {}", action, Mix_GetError());
}

void SoundManager::enable() {
  enabled_ = true;
  console::line("🔊 Dźwięki włączone");
  play("click");
}

void SoundManager::disable() {
  enabled_ = false;
  console::line("🔇 Dźwięki wyłączone");
}

bool SoundManager::toggle() {
  enabled_ = !enabled_;
  console::print("🔊 Dźwięki {}", enabled_ ? "włączone" : "wyłączone");
  if (enabled_) play("click");
  return enabled_;
}

void SoundManager::redownload_sounds() {
  // A download already running brings the pack anyway; deleting under it would lose it.
  if (downloading_) return;
  console::line("🔄 Ponowne pobieranie dźwięków...");
  forget_sounds();
  std::error_code ignored;
  std::filesystem::remove_all(sounds_dir_, ignored);
  download_complete_ = false;
  download_sounds();
}

void SoundManager::forget_sounds() {
  if (mixer_open_) Mix_HaltChannel(-1);
  for (Chunk& chunk : sounds_) chunk.reset();
}

void SoundManager::download_sounds() {
  if (downloading_) return;
  downloading_ = true;
  const SoundPackDownload::Place place{options_.sounds_zip_url, options_.home / "temp_sounds.zip",
                                       sounds_dir_};
  workers_.spawn([this, place, decode = mixer_open_, guard = std::weak_ptr<int>(alive_)] {
    const bool ok = SoundPackDownload::run(http_, place, [this] { return !stopping_.load(); });
    auto sounds = std::make_shared<Sounds>();
    if (ok && decode) *sounds = decode_sounds(place.sounds_dir);
    ui::post(guard, [this, ok, sounds] {
      downloading_ = false;
      if (!ok) return;
      download_complete_ = true;
      adopt(std::move(*sounds));
    });
  });
}

void SoundManager::adopt(Sounds sounds) {
  forget_sounds();
  sounds_ = std::move(sounds);
}

SoundManager::Sounds SoundManager::decode_sounds(const std::filesystem::path& dir) {
  Sounds sounds;
  int loaded = 0;
  int missing = 0;
  for (std::size_t i = 0; i < SOUND_FILES.size(); ++i) {
    const std::filesystem::path file = dir / SOUND_FILES[i].file;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
      ++missing;
      continue;
    }
    sounds[i].reset(Mix_LoadWAV(file.c_str()));
    if (sounds[i]) {
      ++loaded;
    } else {
      console::print("⚠️ Błąd ładowania dźwięku {}: {}", SOUND_FILES[i].file, Mix_GetError());
      ++missing;
    }
  }
  if (loaded > 0) console::print("🔊 Załadowano {} efektów dźwiękowych", loaded);
  if (missing > 0) console::print("⚠️ Brakuje {} plików dźwiękowych", missing);
  return sounds;
}

}  // namespace zorvex
