/*
 * Splits the work in two: reading yields a plain QImage, which Qt allows on any thread, and
 * `set_window_icon` makes the QPixmap, which belongs on the GUI thread. The struct carries the
 * outcome between them, with three cases: nothing found, found with an error, or found with an
 * image.
 */
#include "app/lifecycle/window_icon.h"

#include "core/console.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QWidget>

#include <system_error>

namespace zorvex {
namespace {

WindowIconImage read_image(const std::filesystem::path& file, bool scale) {
  QImageReader reader(QString::fromStdString(file.string()));
  QImage image = reader.read();
  if (image.isNull())
    return {true, {}, "nie można odczytać " + file.filename().string() + ": " +
                          reader.errorString().toStdString()};
  if (scale)
    image = image.scaled(ICON_SIZE, ICON_SIZE, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return {true, std::move(image), {}};
}

}  // namespace

WindowIconImage read_window_icon(const std::filesystem::path& folder) {
  std::error_code ec;
  // The first file that exists decides: an unreadable .ico gives an error and the .png isn't
  // tried. With `ec` a failed lookup counts as absent instead of throwing.
  if (const auto ico = folder / ICO_ICON_FILE; std::filesystem::exists(ico, ec))
    return read_image(ico, false);
  if (const auto png = folder / PNG_ICON_FILE; std::filesystem::exists(png, ec))
    return read_image(png, true);
  return {};
}

void set_window_icon(QWidget& window, const WindowIconImage& read) {
  if (!read.found) return;
  if (!read.error.empty()) {
    console::print("⚠️ Błąd ustawiania ikony: {}", read.error);
    return;
  }
  const QIcon icon(QPixmap::fromImage(read.image));
  QApplication::setWindowIcon(icon);
  window.setWindowIcon(icon);
}

}  // namespace zorvex
