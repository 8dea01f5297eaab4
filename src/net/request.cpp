/*
 * Builds requests through two helpers, so the JSON variants differ only in their method.
 * with_timeouts and with_headers change the request in place and return it for chaining.
 */
#include "net/http_client.h"

namespace zorvex::net {
namespace {

Request with_method(Method method, std::string url) {
  Request request;
  request.method = method;
  request.url = std::move(url);
  return request;
}

Request with_json(Method method, std::string url, const nlohmann::ordered_json& body) {
  Request request = with_method(method, std::move(url));
  // dump() throws when a string in the JSON is not valid UTF-8, so building the request can fail.
  request.body = body.dump();
  request.headers.set("Content-Type", "application/json");
  return request;
}

}  // namespace

Request Request::get(std::string url) { return with_method(Method::Get, std::move(url)); }
Request Request::head(std::string url) { return with_method(Method::Head, std::move(url)); }
Request Request::del(std::string url) { return with_method(Method::Delete, std::move(url)); }

Request Request::post_json(std::string url, const nlohmann::ordered_json& body) {
  return with_json(Method::Post, std::move(url), body);
}

Request Request::put_json(std::string url, const nlohmann::ordered_json& body) {
  return with_json(Method::Put, std::move(url), body);
}

Request Request::delete_json(std::string url, const nlohmann::ordered_json& body) {
  return with_json(Method::Delete, std::move(url), body);
}

Request& Request::with_timeouts(std::chrono::milliseconds connect, std::chrono::milliseconds read) {
  connect_timeout = connect;
  read_timeout = read;
  // 10 s and 30 s give 40 s. This overwrites an earlier deadline, so a different one, or zero, has
  // to be set after this call.
  deadline = connect + read;
  return *this;
}

Request& Request::with_headers(const HeaderMap& extra) {
  // `extra` wins over headers already set, even the Content-Type of a JSON request.
  headers = extra.over(headers);
  return *this;
}

}  // namespace zorvex::net
