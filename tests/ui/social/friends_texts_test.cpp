/*
 * Checks the wording and small decisions behind the friends page as plain function calls, with no
 * window, server or timers. JSON records and typed names go in; Polish texts, filtered lists and
 * button flags come out, so missing, null and malformed fields are pinned down here. The last test
 * steps a LoadGate by hand through begin and end to show how repeated asks merge.
 */
#include "ui/social/friends_texts.h"
#include "ui/social/load_gate.h"

#include <gtest/gtest.h>

namespace zorvex::social_views {
namespace {

// A readable stamp is reordered and cut to the minute. Anything that does not parse as a whole
// comes back untouched, so 29 February is reformatted for 2024 but stays raw for 2026.
TEST(FriendsTextsTest, InvitationDatesReadAsWrittenOrStayRaw) {
  const struct {
    const char* timestamp;
    const char* shown;
  } cases[] = {
      {"2026-12-21T10:05:33.123456", "21.12.2026 10:05"},
      {"2026-12-21T23:59:00Z", "21.12.2026 23:59"},       // "Z" read, not converted
      {"2026-01-02T03:04:05+02:00", "02.01.2026 03:04"},  // nor an offset
      {"2024-02-29 08:00", "29.02.2024 08:00"},
      {"2026-02-29T08:00:00", "2026-02-29T08:00:00"},  // no such day
      {"2026-13-01T08:00:00", "2026-13-01T08:00:00"},
      {"2026-12-21T10:05:33Zjunk", "2026-12-21T10:05:33Zjunk"},
      {"wczoraj", "wczoraj"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(invite_date_text(c.timestamp), c.shown) << c.timestamp;
}

TEST(FriendsTextsTest, TheFilterAndTheCounter) {
  const std::vector<Json> friends = {{{"username", "Łukasz"}}, {{"username", "ola"}},
                                     {{"status", "online"}}, {{"username", "OLAF"}}};
  auto names = [](const std::vector<Json>& records) {
    std::vector<std::string> out;
    for (const Json& r : records) out.push_back(r.value("username", "-"));
    return out;
  };
  // The query is trimmed and case is ignored on both sides. The record without a username matches
  // no name and drops out.
  EXPECT_EQ(names(filter_friends(friends, "  OLA ")), (std::vector<std::string>{"ola", "OLAF"}));
  // Case folding has to reach beyond ASCII, or "ł" would miss "Ł".
  EXPECT_EQ(names(filter_friends(friends, "łuk")), std::vector<std::string>{"Łukasz"});
  // Blanks alone mean no filter, so even the nameless record stays.
  EXPECT_EQ(filter_friends(friends, "   ").size(), 4u);

  // Without a search text the first number is left out: 50 of 120 still reads 120.
  EXPECT_EQ(friend_counter_text(50, 120, ""), "(120 znajomych)");
  EXPECT_EQ(friend_counter_text(7, 120, "kosmo"), "(7/120 znalezionych)");
}

TEST(FriendsTextsTest, TheSeenLinePrefersLastSeenOverTheStatus) {
  EXPECT_EQ(friend_seen_line({{"status", "online"}, {"lastSeen", "2026-12-20T18:30:00"}}).text,
            "Ostatnio: 2026-12-20");
  const SeenLine online = friend_seen_line({{"status", "online"}});
  EXPECT_EQ(online.text, "● Online");
  EXPECT_TRUE(online.online);
  // Any status but "online" reads as offline, and so does a missing one.
  EXPECT_EQ(friend_seen_line({{"status", "away"}}).text, "● Offline");
  EXPECT_EQ(friend_seen_line(Json::object()).text, "● Offline");
}

TEST(FriendsTextsTest, AddingAFriendIsRefusedForNoNameAndForOneself) {
  EXPECT_EQ(add_friend_refusal("", std::string("Ala")), "Wpisz nazwę użytkownika");
  EXPECT_EQ(add_friend_refusal("aLA", std::string("Ala")), "Nie możesz dodać samego siebie!");
  EXPECT_EQ(add_friend_refusal("ŁUKASZ", std::string("łukasz")), "Nie możesz dodać samego siebie!");
  EXPECT_FALSE(add_friend_refusal("ola", std::string("Ala")));
  // With the own name unknown, the check for oneself cannot refuse anybody.
  EXPECT_FALSE(add_friend_refusal("ola", std::nullopt));

  // The answer may be an object with "error", an object without it, or a bare string.
  EXPECT_EQ(add_friend_error_text({{"error", "Nie znaleziono użytkownika"}}),
            "Nie znaleziono użytkownika");
  EXPECT_EQ(add_friend_error_text(Json::object()), "Błąd");
  EXPECT_EQ(add_friend_error_text("Brak połączenia"), "Brak połączenia");
}

TEST(FriendsTextsTest, GroupButtonsFollowTheRoleAndTheOwner) {
  const struct {
    Json group;
    bool admin;
    bool invite;
    bool leave;
  } cases[] = {
      {{{"owner", "ala"}}, true, true, false},   // the owner's own group
      {{{"owner", "ola"}}, false, false, true},  // a member
      {{{"owner", "ola"}}, true, true, true},    // an admin who is not the owner
      {Json::object(), false, false, false},     // no owner named: no leave button
      {{{"owner", "ALA"}}, false, false, true},  // names compare exactly
  };
  for (const auto& c : cases) {
    // Invite follows the admin flag alone; leave needs a named owner other than "ala".
    const GroupButtons shown = group_buttons(c.group, c.admin, "ala");
    EXPECT_EQ(shown.invite, c.invite) << c.group.dump();
    EXPECT_EQ(shown.leave, c.leave) << c.group.dump();
  }
  EXPECT_EQ(id_text({{"id", 7}}, "id"), "7");
  EXPECT_EQ(id_text({{"id", "g1"}}, "id"), "g1");
  EXPECT_EQ(id_text({{"id", nullptr}}, "id"), "");
}

TEST(LoadGateTest, AnAskWhileLoadingRunsOnceAfterwardsForcedIfAnyAskWas) {
  LoadGate gate;
  EXPECT_TRUE(gate.begin(false));
  EXPECT_FALSE(gate.begin(false));
  EXPECT_FALSE(gate.begin(true));
  EXPECT_FALSE(gate.begin(false));
  // Three refused asks merge into one, and the forced one in the middle is not undone by the
  // unforced one after it.
  EXPECT_EQ(gate.end(), std::optional<bool>(true));
  EXPECT_FALSE(gate.loading());
  EXPECT_EQ(gate.end(), std::nullopt);

  EXPECT_TRUE(gate.begin(true));
  EXPECT_FALSE(gate.begin(false));
  // The running load's own force is not inherited: only the asks made meanwhile count, and this
  // one was unforced.
  EXPECT_EQ(gate.end(), std::optional<bool>(false));
}

}  // namespace
}  // namespace zorvex::social_views
