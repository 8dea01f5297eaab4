/*
 * Streams silent MP3 frames over chunked HTTP from a thread of its own. The constructor returns
 * once the server is running, so the port is known and requests can follow at once.
 */
#include "media/stream_server.h"

#include "content/mp3_stream.h"

namespace zorvex::testing {

StreamServer::StreamServer() {
  server_.Get(R"(/listen/.*)", [this](const httplib::Request&, httplib::Response& res) {
    ++served_;
    res.set_chunked_content_provider("audio/mpeg", [this](size_t, httplib::DataSink& sink) {
      devserver::stream_silent_mp3(
          [&sink](std::string_view frames) { return sink.write(frames.data(), frames.size()); },
          [this, &sink] { return stopping_.load() || !sink.is_writable(); });
      sink.done();
      return true;
    });
  });
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

StreamServer::~StreamServer() {
  // Set before stop() so that a stream still playing sees it and ends; join() then waits for the
  // listening thread.
  stopping_ = true;
  server_.stop();
  thread_.join();
}

}  // namespace zorvex::testing
