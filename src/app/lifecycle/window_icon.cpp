#include "app/lifecycle/window_icon.h"

#include "core/console.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QWidget>

#include <optional>
#include <system_error>

namespace zorvex {
namespace {

struct IconLoad {
  QIcon icon;
  std::string error;  // empty on success
};

IconLoad read_image(const std::filesystem::path& file, bool scale) {
  QImageReader reader(QString::fromStdString(file.string()));
  QImage image = reader.read();
  if (image.isNull())
    return {{}, "nie można odczytać " + file.filename().string() + ": " +
                    reader.errorString().toStdString()};
  if (scale)
    image = image.scaled(ICON_SIZE, ICON_SIZE, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return {QIcon(QPixmap::fromImage(image)), {}};
}

std::optional<IconLoad> load_icon(const std::filesystem::path& folder) {
  std::error_code ec;
  if (const auto ico = folder / ICO_ICON_FILE; std::filesystem::exists(ico, ec))
    return read_image(ico, false);
  if (const auto png = folder / PNG_ICON_FILE; std::filesystem::exists(png, ec))
    return read_image(png, true);
  return std::nullopt;
}

}  // namespace

void set_window_icon(QWidget& window, const std::filesystem::path& folder) {
  const auto loaded = load_icon(folder);
  if (!loaded) return;
  if (!loaded->error.empty()) {
    console::print("⚠️ Błąd ustawiania ikony: {}", loaded->error);
    return;
  }
  QApplication::setWindowIcon(loaded->icon);
  window.setWindowIcon(loaded->icon);
}

}  // namespace zorvex
