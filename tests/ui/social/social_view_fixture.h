#pragma once

#include "core/task_group.h"
#include "social_server.h"
#include "support/manual_dispatcher.h"
#include "support/temp_dir.h"
#include "ui/kit/dialogs.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zorvex::testing {

// A conversation as a server keeps it: messages oldest first, served a page at a time the way
// the launcher server pages them (skip the `offset` newest, then up to `limit`, oldest first).
class Conversation {
 public:
  using Json = nlohmann::ordered_json;

  // Adds a message whose time stamp comes after every one before it.
  void add(const std::string& sender, const std::string& content);
  void add_record(Json record);
  std::size_t size();
  // Leaves `total` out of the pages.
  void without_total() { with_total_ = false; }
  SocialServer::Answer page(const httplib::Request& request);

 private:
  std::mutex mutex_;
  std::vector<Json> messages_;
  bool with_total_ = true;
  int minutes_ = 0;
};

// What the social page tests share: the manual dispatcher, the fake server, the signed-in
// user "ala", dialogs answered by the test, and the workers of the pages.
class SocialViewTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Waits for every worker and runs what they posted, until nothing more comes.
  void settle();
  // Moves virtual time forward and then lets the workers it started answer.
  void advance(int ms);

  static QStringList dialog_texts(const std::vector<ui::DialogRequest>& asked);
  template <typename Widget>
  static Widget* find_text(const QWidget& root, const QString& text) {
    for (Widget* found : root.findChildren<Widget*>())
      if (found->text() == text) return found;
    return nullptr;
  }
  // The open top-level window with this title, if one is.
  static QWidget* window_titled(const QString& title);

  std::shared_ptr<ManualDispatcher> dispatcher = std::make_shared<ManualDispatcher>();
  SocialServer server;
  TempDir home;
  std::vector<ui::DialogRequest> asked;
  bool answer_yes = true;
  QWidget parent;
  TaskGroup tasks;  // after what its workers use, so it is joined before they go
};

}  // namespace zorvex::testing
