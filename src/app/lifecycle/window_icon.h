#pragma once

#include <filesystem>

class QWidget;

namespace zorvex {

inline constexpr const char* ICO_ICON_FILE = "KVT.ico";
inline constexpr const char* PNG_ICON_FILE = "icon.png";
inline constexpr int ICON_SIZE = 32;

// The launcher's icon from the folder of its own files ("KVT.ico", else "icon.png" scaled to
// 32 x 32), for `window` and every later top-level window. A failure is printed; without
// either file the platform's default stays.
void set_window_icon(QWidget& window, const std::filesystem::path& folder);

}  // namespace zorvex
