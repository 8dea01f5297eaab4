#pragma once

#include "core/console.h"
#include "core/task_group.h"
#include "media/sound_files.h"
#include "net/http_client.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Mix_Chunk;

namespace zorvex {

// Short interface sounds over SDL2_mixer. The pack is not shipped: when a file of it is missing,
// a worker downloads it into HOME/effects and decodes it; `play` stays silent meanwhile and the
// sounds are ready once decoded. Called from the UI thread only; the worker hands its sounds back
// through ui::post. Without an audio device everything simply stays silent.
// The device opens in `open`, which the owner calls once the start can spare the time (SDL may
// probe every sound system first); its console lines keep the place where the manager was made,
// and a sound asked for before it plays once the device is open.
class SoundManager {
 public:
  struct Options {
    std::filesystem::path home;  // holds effects/ and temp_sounds.zip
    std::string sounds_zip_url;
  };

  explicit SoundManager(Options options);
  ~SoundManager();
  // Opens the mixer, makes sure the pack is there (downloading it if not) and decodes it; once.
  void open();
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  void play(std::string_view action);
  void enable();
  void disable();
  bool toggle();  // the new state
  bool get_status() const { return enabled_; }
  bool is_download_complete() const { return download_complete_; }
  bool is_downloading() const { return downloading_; }
  bool is_open() const { return opened_; }
  bool mixer_open() const { return mixer_open_; }
  void redownload_sounds();

  const std::filesystem::path& sounds_dir() const { return sounds_dir_; }

 private:
  struct ChunkFree {
    void operator()(Mix_Chunk* chunk) const;
  };
  using Chunk = std::unique_ptr<Mix_Chunk, ChunkFree>;
  using Sounds = std::array<Chunk, SOUND_FILES.size()>;

  void open_device();
  void download_sounds();
  void adopt(Sounds sounds);
  void forget_sounds();
  // Decodes the files present; prints what loaded and what is missing.
  static Sounds decode_sounds(const std::filesystem::path& dir);

  Options options_;
  std::filesystem::path sounds_dir_;
  std::optional<console::Place> place_{std::in_place};
  bool opened_ = false;
  std::vector<std::string> asked_before_open_;
  bool enabled_ = true;
  bool audio_up_ = false;  // SDL's audio subsystem, even when no device opened
  bool mixer_open_ = false;
  bool downloading_ = false;
  bool download_complete_ = false;
  Sounds sounds_;
  std::atomic<bool> stopping_{false};
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  net::HttpClient http_;
  TaskGroup workers_;
};

}  // namespace zorvex
