#pragma once

#include "net/http_client.h"

#include <curl/curl.h>

#include <chrono>
#include <exception>
#include <string>

namespace zorvex::net {

// One request on one libcurl handle: the handle is set up once, then each run() is one
// attempt. The object is the context of libcurl's callbacks, so it stays where it was made.
class Transfer {
 public:
  // `headers`: everything to send, the client's defaults included.
  Transfer(CURL* handle, const Request& request, const HeaderMap& headers);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // An exception thrown by one of the request's callbacks ends the attempt and leaves here.
  Response run();
  // The last attempt failed before any byte could reach the server.
  bool never_connected() const { return never_connected_; }

 private:
  static size_t on_header(char* data, size_t size, size_t count, void* self);
  static size_t on_write(char* data, size_t size, size_t count, void* self);
  static int on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

  void set_up(const HeaderMap& headers);
  // At the end of a redirect's headers: whether following it would leave https or carry the
  // body to another origin.
  bool redirect_refused() const;
  // Runs callback code inside a libcurl callback: false, or an exception (kept for run()),
  // stops the transfer.
  template <typename Callback>
  bool guarded(Callback&& callback);
  bool deliver_head();
  bool connection_was_up() const;
  // True once the connection has carried no byte for the read time-out.
  bool silent_too_long(curl_off_t bytes_so_far);

  CURL* handle_;
  const Request& request_;
  curl_slist* header_list_ = nullptr;
  bool refused_header_ = false;  // a header would break the request apart
  bool sends_body_ = false;
  char error_buffer_[CURL_ERROR_SIZE] = {};

  // State of the running attempt.
  Response response_;
  long head_status_ = 0;
  bool head_delivered_ = false;
  bool stopped_by_caller_ = false;
  std::exception_ptr caller_failure_;
  bool never_connected_ = false;
  bool went_silent_ = false;
  bool body_too_large_ = false;
  long answer_status_ = 0;         // of the answer whose headers are arriving
  long refused_redirect_ = 0;      // the status of a redirect not followed, else 0
  curl_off_t seen_bytes_ = -1;
  std::chrono::steady_clock::time_point last_activity_;
};

}  // namespace zorvex::net
