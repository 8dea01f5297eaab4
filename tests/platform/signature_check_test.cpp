/*
 * Checks signature verification both on bytes in memory and on a file with its signature in a
 * separate file. Test signers supply the keys and signatures, and each refusal is matched to its
 * exact message.
 */
#include "platform/signature_check.h"

#include "core/base64.h"
#include "support/temp_dir.h"
#include "support/test_signer.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zorvex::platform {
namespace {

const std::string SCRIPT = "#!/bin/sh\necho \"Instalacja 100%\"\n";

TEST(SignatureCheckTest, AcceptsOnlyTheExactBytesUnderThePublishersKey) {
  const testing::TestSigner publisher;
  // Signs the same bytes with a different key, so its signature is well formed but does not match.
  const testing::TestSigner stranger;
  const std::string key = publisher.public_key_base64();
  const std::string good = publisher.sign_base64(SCRIPT);

  struct Case {
    const char* what;
    std::string data;
    std::string signature;
    std::string key;
    bool valid;
    const char* error;
  };
  // Each failing row changes one input of the first row, so the message can be traced to that
  // input. "krótki" and "klucz" are encoded properly, so they get past the base64 step and fail on
  // their length of 7 and 5 bytes.
  const Case cases[] = {
      {"signed bytes", SCRIPT, good, key, true, ""},
      {"line break after the signature text", SCRIPT, good + "\n", key, true, ""},
      {"one byte more", SCRIPT + " ", good, key, false, "podpis nie pasuje do pliku"},
      {"another publisher's signature", SCRIPT, stranger.sign_base64(SCRIPT), key, false,
       "podpis nie pasuje do pliku"},
      {"not base64", SCRIPT, "to nie jest podpis", key, false, "nieprawidłowy format podpisu"},
      {"too short", SCRIPT, base64_encode("krótki"), key, false, "nieprawidłowy format podpisu"},
      {"no key configured", SCRIPT, good, "", false, "brak klucza publicznego wydawcy"},
      {"key of the wrong length", SCRIPT, good, base64_encode("klucz"), false,
       "nieprawidłowy klucz publiczny wydawcy"},
  };
  for (const Case& c : cases) {
    const SignatureCheck check = verify_signature(c.data, c.signature, c.key);
    EXPECT_EQ(check.valid, c.valid) << c.what;
    EXPECT_EQ(check.error, c.error) << c.what;
  }
}

TEST(SignatureCheckTest, ChecksAFileAgainstTheSignatureBesideIt) {
  const testing::TestSigner publisher;
  const testing::TempDir dir;
  std::ofstream(dir / "game-update.bat", std::ios::binary) << SCRIPT;
  // The signature file does not exist yet; the message gives its name without the folder.
  EXPECT_EQ(verify_file_signature(dir / "game-update.bat", dir / "game-update.bat.sig",
                                  publisher.public_key_base64())
                .error,
            "brak podpisu game-update.bat.sig");

  // The newline at the end has to be tolerated, as in the second row of the table above.
  std::ofstream(dir / "game-update.bat.sig") << publisher.sign_base64(SCRIPT) << "\n";
  EXPECT_TRUE(verify_file_signature(dir / "game-update.bat", dir / "game-update.bat.sig",
                                    publisher.public_key_base64())
                  .valid);
}

}  // namespace
}  // namespace zorvex::platform
