/*
 * Tests accounts, sign-in tokens and password hashes against a real SQLite file in a temporary
 * folder. The store reads its time from a manual clock, so a token's whole lifetime passes in one
 * call. Each fixture test starts with a new database, which is why the same name can be registered
 * in more than one of them.
 */
#include "state/account_store.h"
#include "state/password_hash.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace zorvex::devserver {
namespace {

using namespace std::chrono_literals;

class AccountStoreTest : public ::testing::Test {
 protected:
  // The order of these members matters: the database needs the folder, and the store needs the
  // database and the clock. Destruction runs in reverse, so the database goes before its folder.
  zorvex::testing::TempDir dir_;
  zorvex::testing::ManualClock clock_;
  SqliteDb db_{dir_ / "state.db"};
  AccountStore accounts_{db_, clock_, 1000};
};

TEST_F(AccountStoreTest, NamesAreUniqueWithoutRegardToCase) {
  const auto created = accounts_.create("Łukasz", "tajne1", "");
  ASSERT_TRUE(created);
  EXPECT_FALSE(accounts_.create("łUKASZ", "inne", ""));

  const auto signed_in = accounts_.check_password("ŁUKASZ", "tajne1");
  ASSERT_TRUE(signed_in);
  EXPECT_EQ(signed_in->id, created->id);
  EXPECT_EQ(signed_in->username, "Łukasz");  // as registered
  EXPECT_FALSE(accounts_.check_password("Łukasz", "TAJNE1"));
  EXPECT_FALSE(accounts_.check_password("Ktoś", "tajne1"));
}

TEST_F(AccountStoreTest, TokensExpireAfterAWeekAndAreKeptOnlyAsHashes) {
  const auto account = *accounts_.create("ala", "kot1", "");
  const std::string token = accounts_.issue_token(account);
  EXPECT_GE(token.size(), 40u);
  EXPECT_TRUE(db_.query("SELECT 1 FROM tokens WHERE token_hash = ?", {token}).empty());

  // The end of the lifetime is exclusive: one second before it the token still works, and exactly
  // at it the token is refused, for replacement too.
  clock_.advance(AccountStore::TOKEN_LIFETIME - 1s);
  EXPECT_TRUE(accounts_.account_for_token(token));
  clock_.advance(1s);
  EXPECT_FALSE(accounts_.account_for_token(token));
  EXPECT_FALSE(accounts_.replace_token(token));
}

TEST_F(AccountStoreTest, ReplacingATokenRetiresTheOldOne) {
  const auto account = *accounts_.create("ala", "kot1", "");
  const std::string old_token = accounts_.issue_token(account);
  const auto new_token = accounts_.replace_token(old_token);
  ASSERT_TRUE(new_token);
  EXPECT_NE(*new_token, old_token);
  EXPECT_FALSE(accounts_.account_for_token(old_token));
  EXPECT_EQ(accounts_.account_for_token(*new_token)->id, account.id);
  for (const char* bad : {"", "nie-token", "Bearer"}) EXPECT_FALSE(accounts_.account_for_token(bad));
}

TEST(PasswordHash, SaltedAndVerifiedWithTheStoredIterationCount) {
  const std::string stored = hash_password("hasło", 1000);
  EXPECT_EQ(stored.rfind("pbkdf2-sha256$1000$", 0), 0u);
  EXPECT_NE(stored, hash_password("hasło", 1000));  // a fresh salt each time
  EXPECT_TRUE(verify_password("hasło", stored));
  EXPECT_FALSE(verify_password("haslo", stored));
  // The last character becomes B if it was A and A otherwise, so the copy differs from the stored
  // text whatever the salt gave.
  std::string tampered = stored;
  tampered.back() = tampered.back() == 'A' ? 'B' : 'A';
  // In the last entry the search from index 15 finds the $ at 18, after the iteration count, so
  // just the algorithm name differs from the valid text.
  for (const std::string& broken :
       {std::string(), std::string("hasło"), tampered, std::string("pbkdf2-sha256$x$a$b"),
        std::string("md5$1000$") + stored.substr(stored.find('$', 15) + 1)})
    EXPECT_FALSE(verify_password("hasło", broken)) << broken;
}

}  // namespace
}  // namespace zorvex::devserver
