#pragma once

#include "net/http_client.h"

#include <QImage>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zorvex::ui {

// Sends one request and answers it; the program passes its HTTP client's send.
using SendRequest = std::function<net::Response(const net::Request& request)>;

struct LoadedScreenshots {
  std::map<std::size_t, QImage> pictures;  // by index in the list, scaled to the picture size
  std::set<std::string> failed;            // addresses that could not be fetched or decoded
};

// Fetches and prepares a game's screenshots on a worker thread. QImage may be used off the UI
// thread; the caller turns the pictures into pixmaps on the UI thread.
class ScreenshotLoader {
 public:
  static constexpr int PICTURE_WIDTH = 400;
  static constexpr int PICTURE_HEIGHT = 250;
  static constexpr std::chrono::milliseconds REQUEST_TIMEOUT{10000};

  explicit ScreenshotLoader(SendRequest send) : send_(std::move(send)) {}

  // One address after another, in list order. An address that failed before is skipped; a
  // failed exchange or an undecodable picture marks it failed; an answer with an error status
  // leaves its index without a picture. Stops early once `stop` is set.
  LoadedScreenshots load(const std::vector<std::string>& urls, const std::atomic<bool>& stop) const;

  // The picture decoded and scaled to exactly PICTURE_WIDTH × PICTURE_HEIGHT with Lanczos
  // resampling; null when the bytes are not a picture.
  static QImage prepared_picture(const std::string& bytes);

 private:
  SendRequest send_;
};

}  // namespace zorvex::ui
