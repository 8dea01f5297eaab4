#include "content/sound_pack.h"

#include "content/zip_writer.h"

namespace zorvex::devserver {
namespace {

// 144 * 128000 / 44100 bytes, without padding.
constexpr std::size_t FRAME_BYTES = 417;
constexpr int PACK_FRAMES = 4;

}  // namespace

std::string silent_mp3(int frames) {
  std::string frame(FRAME_BYTES, '\0');
  // Sync word, MPEG-1, Layer III, no CRC; 128 kbit/s, 44.1 kHz; single channel.
  frame[0] = '\xFF';
  frame[1] = '\xFB';
  frame[2] = '\x90';
  frame[3] = '\xC0';
  std::string mp3;
  for (int i = 0; i < frames; ++i) mp3 += frame;
  return mp3;
}

void write_sound_pack(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  ZipWriter zip(file);
  for (const char* name : SOUND_PACK_NAMES) zip.add_text(name, silent_mp3(PACK_FRAMES));
  zip.close();
}

}  // namespace zorvex::devserver
