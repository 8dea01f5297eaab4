#pragma once

#include <QImage>

#include <filesystem>
#include <string>

class QWidget;

namespace zorvex {

inline constexpr const char* ICO_ICON_FILE = "KVT.ico";
inline constexpr const char* PNG_ICON_FILE = "icon.png";
inline constexpr int ICON_SIZE = 32;

// The launcher's icon as read from the folder of its own files ("KVT.ico", else "icon.png"
// scaled to 32 x 32). Reading it (the image plugins, the decoding, the scaling) takes a while,
// so it may run on any thread ahead of set_window_icon.
struct WindowIconImage {
  bool found = false;  // neither file: the platform's default icon stays
  QImage image;
  std::string error;  // empty on success
};
WindowIconImage read_window_icon(const std::filesystem::path& folder);

// The icon for `window` and every later top-level window. A failure is printed.
void set_window_icon(QWidget& window, const WindowIconImage& icon);

}  // namespace zorvex
