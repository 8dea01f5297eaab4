/*
 * Checks that a token survives being protected and read back, and that unreadable forms give an
 * error without the token in it. Protecting creates a key file when there is none, and later
 * instances on the same path read that key. The tests therefore also watch the file's size and
 * permissions and what happens when it is lost or damaged.
 */
#include "platform/token_protection.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

namespace zorvex::platform {
namespace {

constexpr std::string_view TOKEN = "eyJhbGciOiJIUzI1NiJ9.sekretny-token-żółw";

// The mask leaves the nine permission bits. If stat fails, the zeroed struct yields 0, which
// matches no expected mode.
unsigned mode_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 0777;
}

TEST(TokenProtection, ProtectedFormHidesTheTokenAndComesBack) {
  testing::TempDir home;
  const TokenProtection protection(home / ".token-key");
  const auto first = protection.protect(TOKEN);
  const auto second = protection.protect(TOKEN);
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_TRUE(first.text.starts_with(TokenProtection::PREFIX));
  EXPECT_EQ(first.text.find("sekretny"), std::string::npos);
  EXPECT_NE(first.text, second.text);  // a fresh nonce every time

  EXPECT_EQ(mode_of(home / ".token-key"), 0600u);
  EXPECT_EQ(std::filesystem::file_size(home / ".token-key"), 32u);

  // A second instance (the next start) reads the same key.
  const auto back = TokenProtection(home / ".token-key").unprotect(first.text);
  ASSERT_TRUE(back.ok) << back.error;
  EXPECT_EQ(back.text, TOKEN);
  EXPECT_EQ(protection.unprotect(second.text).text, TOKEN);
}

TEST(TokenProtection, ClearTokenFromOlderDataIsReturnedAsItIs) {
  testing::TempDir home;
  const auto back = TokenProtection(home / ".token-key").unprotect(TOKEN);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.text, TOKEN);
  // Reading a clear token needs no key, so no key file may appear.
  EXPECT_FALSE(std::filesystem::exists(home / ".token-key"));
}

TEST(TokenProtection, UnreadableFormsFailWithoutRevealingTheToken) {
  testing::TempDir home;
  testing::TempDir other_home;
  const TokenProtection protection(home / ".token-key");
  const std::string sealed = protection.protect(TOKEN).text;
  std::string tampered = sealed;
  // Always a real change: 'A' becomes 'B' and anything else becomes 'A'. Base64 padding takes at
  // most the last two characters, so the third from the end carries data.
  tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
  // Creates the other home's key, so that its row fails on a wrong key and not on a missing one.
  ASSERT_TRUE(TokenProtection(other_home / ".token-key").protect("x").ok);

  struct Case {
    const char* name;
    // A reference, so the readers are declared before the loop and outlive the cases.
    const TokenProtection& reader;
    std::string stored;
  };
  const TokenProtection other(other_home / ".token-key");
  const TokenProtection lost(home / "no-such-key");
  for (const Case& c : {Case{"tampered", protection, tampered},
                        Case{"other user's key", other, sealed},
                        Case{"key file lost", lost, sealed},
                        Case{"not base64", protection, std::string(TokenProtection::PREFIX) + "%%%%"},
                        Case{"too short", protection, std::string(TokenProtection::PREFIX) + "AAAA"}}) {
    const auto result = c.reader.unprotect(c.stored);
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_FALSE(result.error.empty()) << c.name;
    EXPECT_TRUE(result.text.empty()) << c.name;
    EXPECT_EQ(result.error.find("sekretny"), std::string::npos) << c.name;
  }
}

TEST(TokenProtection, KeyFileIsKeptPrivateAndABrokenOneIsReplaced) {
  testing::TempDir home;
  const auto key_file = home / ".token-key";
  const TokenProtection protection(key_file);
  const std::string sealed = protection.protect(TOKEN).text;

  ::chmod(key_file.c_str(), 0644);
  // Reading alone is enough to set the loosened permissions back to 0600.
  EXPECT_EQ(protection.unprotect(sealed).text, TOKEN);
  EXPECT_EQ(mode_of(key_file), 0600u);

  std::ofstream(key_file, std::ios::trunc) << "short";
  EXPECT_FALSE(protection.unprotect(sealed).ok);
  // Five bytes are no valid key, so reading fails, while protecting writes a new key and carries
  // on.
  const auto fresh = protection.protect(TOKEN);
  ASSERT_TRUE(fresh.ok) << fresh.error;
  EXPECT_EQ(protection.unprotect(fresh.text).text, TOKEN);
  EXPECT_EQ(mode_of(key_file), 0600u);
}

}  // namespace
}  // namespace zorvex::platform
