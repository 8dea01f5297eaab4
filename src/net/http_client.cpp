/*
 * Sends a request over a pooled libcurl handle, its headers laid over the client's defaults, and
 * runs it again while no connection could be made.
 */
#include "net/http_client.h"

#include "net/easy_handle_pool.h"
#include "net/transfer.h"

#include <algorithm>

namespace zorvex::net {

struct HttpClient::Pool {
  explicit Pool(std::size_t max_idle) : handles(max_idle) {}
  EasyHandlePool handles;
};

HttpClient::HttpClient(ClientOptions options)
    : options_(std::move(options)),
      pool_(std::make_unique<Pool>(static_cast<std::size_t>(std::max(0L, options_.max_connections)))) {
  if (!options_.accept_encoding.empty()) {
    // Replaces an Accept-Encoding given in the default headers.
    options_.default_headers.set("Accept-Encoding", options_.accept_encoding);
  }
}

HttpClient::~HttpClient() = default;

Response HttpClient::send(const Request& request) {
  // Declared before the transfer, so the handle goes back only after the transfer is destroyed.
  const auto lease = pool_->handles.acquire(request.url);
  Transfer transfer(lease.get(), request, request.headers.over(options_.default_headers));
  Response response = transfer.run();
  // With connect_retries 2 there are at most three runs, and only the last one's response is
  // returned.
  for (int retry = 0; retry < options_.connect_retries && transfer.never_connected(); ++retry) {
    response = transfer.run();
  }
  return response;
}

void HttpClient::close() { pool_->handles.close(); }

}  // namespace zorvex::net
