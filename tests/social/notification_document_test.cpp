/*
 * Checks the JSON document that remembers which invitations, games and messages were already
 * notified. It begins empty or from the server's copy, takes marks one by one, and may later be
 * merged with a copy that arrives after marks were made. Keys the program does not know must
 * survive, as the whole document is sent back.
 */
#include "social/notification_document.h"

#include <gtest/gtest.h>

namespace zorvex {
namespace {

using Json = nlohmann::ordered_json;

TEST(NotificationDocument, ANewDocumentAndWhatASaveStamps) {
  NotificationDocument document("ala");
  // The time and version are stamped only for saving. Objects of ordered_json compare in key
  // order, so the order of the fields is checked too.
  EXPECT_EQ(document.for_saving("2026-03-01T18:04:05", "2.0"),
            (Json{{"username", "ala"},
                  {"notifications", {{"messages", Json::object()}, {"invites", Json::array()},
                                     {"games", Json::array()}, {"read", Json::array()}}},
                  {"last_check", "2026-03-01T18:04:05"},
                  {"version", "2.0"}}));
}

TEST(NotificationDocument, MarksAreAddedOnceAndTheServersOwnKeysStay) {
  // The text under "games" is not a list, so the first added game replaces it with a proper array.
  auto document = NotificationDocument::from_server(
      "ala", {{"username", "ala"}, {"server_note", 7},
              {"notifications", {{"invites", {"ewa"}}, {"games", "zepsute"}, {"extra", true}}}});
  EXPECT_TRUE(document.invite_known("ewa"));
  EXPECT_FALSE(document.invite_known("ew"));
  EXPECT_FALSE(document.add_invite("ewa"));
  EXPECT_TRUE(document.add_game("g1"));
  EXPECT_TRUE(document.add_message("ola", "k1"));
  // One add puts the key both under the friend and in the read list; a repeat returns false and
  // changes neither.
  EXPECT_FALSE(document.add_message("ola", "k1"));
  EXPECT_TRUE(document.message_known("ola", "k1"));
  EXPECT_TRUE(document.message_known("kto", "k1")) << "the read list covers every friend";
  const Json& saved = document.json();
  EXPECT_EQ(saved["server_note"], 7);
  EXPECT_EQ(saved["notifications"]["extra"], true);
  EXPECT_EQ(saved["notifications"]["games"], Json::array({"g1"}));
  EXPECT_EQ(saved["notifications"]["messages"]["ola"], Json::array({"k1"}));
  EXPECT_EQ(saved["notifications"]["read"], Json::array({"k1"}));
}

TEST(NotificationDocument, ALateServerCopyIsMergedWithoutLosingAMark) {
  NotificationDocument document("ala");
  document.add_invite("ewa");
  document.add_message("ola", "k1");
  // The server's entries come first and the local marks follow, so invites become jan, ewa and
  // neither side loses anything.
  document.merge_from_server({{"username", "ala"}, {"from_server", "tak"},
                              {"notifications", {{"invites", {"jan"}},
                                                 {"messages", {{"ola", {"k0"}}}},
                                                 {"read", {"k0"}}}}});
  const Json& merged = document.json();
  EXPECT_EQ(merged["from_server"], "tak");
  EXPECT_EQ(merged["notifications"]["invites"], Json::array({"jan", "ewa"}));
  EXPECT_EQ(merged["notifications"]["messages"]["ola"], Json::array({"k0", "k1"}));
  EXPECT_EQ(merged["notifications"]["read"], Json::array({"k0", "k1"}));
}

}  // namespace
}  // namespace zorvex
