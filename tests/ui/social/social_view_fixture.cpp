/*
 * Supplies the server-side conversation and the common set-up of the social page tests. Time moves
 * only through advance(), and settle() alternates between waiting for workers and running what
 * they posted, so tests need no real delays for polling. Dialogs never block: the installed runner
 * records the request and answers from `answer_yes`.
 */
#include "social_view_fixture.h"

#include "client/shared_state.h"
#include "net/http_client.h"

#include <QApplication>
#include <QTest>

#include <fmt/format.h>

#include <algorithm>

namespace zorvex::testing {

void Conversation::add(const std::string& sender, const std::string& content) {
  std::lock_guard lock(mutex_);
  // Message 0 is stamped 08:00 and message 61 is 09:01; the hour stays below 24 for the first 960
  // messages.
  const int at = minutes_++;
  messages_.push_back({{"sender", sender},
                       {"content", content},
                       {"timestamp", fmt::format("2026-03-01T{:02}:{:02}:00", 8 + at / 60, at % 60)}});
}

void Conversation::add_record(Json record) {
  std::lock_guard lock(mutex_);
  messages_.push_back(std::move(record));
}

std::size_t Conversation::size() {
  std::lock_guard lock(mutex_);
  return messages_.size();
}

SocialServer::Answer Conversation::page(const httplib::Request& request) {
  std::lock_guard lock(mutex_);
  const std::size_t count = messages_.size();
  const std::size_t limit = request.has_param("limit") ? std::stoul(request.get_param_value("limit")) : count;
  const std::size_t offset = request.has_param("offset") ? std::stoul(request.get_param_value("offset")) : 0;
  // Both subtractions are capped because the values are unsigned. Of 121 messages, limit 100 and
  // offset 0 give indices 21 to 120; an offset past the count gives an empty page.
  const std::size_t end = count - std::min(offset, count);
  const std::size_t begin = end - std::min(limit, end);
  Json body = {{"messages", Json::array()}};
  for (std::size_t i = begin; i < end; ++i) body["messages"].push_back(messages_[i]);
  if (with_total_) body["total"] = count;
  return {200, body.dump()};
}

void SocialViewTest::SetUp() {
  net::set_ca_bundle(FakeHttpsServer::ca_file());
  ui::set_dispatcher(dispatcher);
  ui::set_dialog_runner([this](const ui::DialogRequest& request) {
    asked.push_back(request);
    return ui::DialogAnswer{answer_yes, {}};
  });
  set_current_user(TokenRecord{.username = "ala", .token = "t"});
  parent.resize(900, 700);
  parent.show();
}

void SocialViewTest::TearDown() {
  // Windows are closed and the workers settled while the dispatcher is still installed, since
  // their last results run through it.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != &parent && window->isVisible()) window->close();
  settle();
  set_current_user(std::nullopt);
  ui::set_dialog_runner({});
  ui::set_dispatcher(nullptr);
}

void SocialViewTest::settle() {
  // A callback that was run may start new workers, so the wait is repeated until a pass finds
  // nothing due.
  do {
    tasks.wait();
  } while (dispatcher->run_due() > 0);
}

void SocialViewTest::advance(int ms) {
  dispatcher->advance(ms);
  settle();
}

QStringList SocialViewTest::dialog_texts(const std::vector<ui::DialogRequest>& requests) {
  QStringList texts;
  for (const auto& request : requests) texts << request.title + ": " + request.text;
  return texts;
}

QWidget* SocialViewTest::window_titled(const QString& title) {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && window->windowTitle() == title) return window;
  return nullptr;
}

}  // namespace zorvex::testing
