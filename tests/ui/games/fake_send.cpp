/*
 * Stands in for the network in UI tests. answer() and fail() fill a table keyed by the exact URL;
 * a call logs its request and returns a copy of the stored response, or a refused connection when
 * there is none. One mutex guards both table and log, so requests may come in while a test reads.
 */
#include "fake_send.h"

#include <QBuffer>
#include <QImage>

namespace zorvex::ui {

std::string png_bytes(int width, int height, QColor colour) {
  QImage picture(width, height, QImage::Format_RGBA8888);
  picture.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes.toStdString();
}

void FakeSend::answer(const std::string& url, long status, std::string body) {
  std::lock_guard lock(mutex_);
  net::Response& response = answers_[url];
  response.status = status;
  response.body = std::move(body);
}

void FakeSend::fail(const std::string& url) {
  std::lock_guard lock(mutex_);
  net::Response& response = answers_[url];
  response.transport = net::FailureKind::Connection;
  response.error = "Connection refused";
}

net::Response FakeSend::operator()(const net::Request& request) {
  std::lock_guard lock(mutex_);
  // Logged before the lookup, so requests that end up refused appear in requests() too.
  requests_.push_back(request);
  const auto found = answers_.find(request.url);
  if (found != answers_.end()) return found->second;
  net::Response refused;
  refused.transport = net::FailureKind::Connection;
  return refused;
}

std::vector<net::Request> FakeSend::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace zorvex::ui
