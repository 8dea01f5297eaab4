/*
 * Downloads pictures one after another, decodes them and scales them to one size, sorting the
 * outcome into pictures by index and failed addresses.
 */
#include "ui/games/screenshot_loader.h"

#include "ui/games/lanczos_resampler.h"
#include "ui/games/qimage_conversion.h"

namespace zorvex::ui {

LoadedScreenshots ScreenshotLoader::load(const std::vector<std::string>& urls,
                                         const std::atomic<bool>& stop) const {
  LoadedScreenshots loaded;
  for (std::size_t index = 0; index < urls.size() && !stop; ++index) {
    const std::string& url = urls[index];
    // Spares a repeated address a second wait once it has failed in this call.
    if (loaded.failed.contains(url)) continue;
    net::Request request = net::Request::get(url).with_timeouts(REQUEST_TIMEOUT, REQUEST_TIMEOUT);
    // Lets a request under way see the stop flag too; `stop` is held by reference and must outlive
    // the call.
    request.keep_going = [&stop] { return !stop; };
    const net::Response response = send_(request);
    if (!response.answered()) {
      loaded.failed.insert(url);
      continue;
    }
    // Not recorded as failed, so the same address later in the list is requested again.
    if (!response.ok()) continue;
    QImage picture = prepared_picture(response.body);
    if (picture.isNull())
      loaded.failed.insert(url);
    else
      loaded.pictures.emplace(index, std::move(picture));
  }
  return loaded;
}

QImage ScreenshotLoader::prepared_picture(const std::string& bytes) {
  const QImage decoded =
      QImage::fromData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (decoded.isNull()) return {};
  return qimage_of(lanczos_resize(rgba_of(decoded), PICTURE_WIDTH, PICTURE_HEIGHT));
}

}  // namespace zorvex::ui
