/*
 * Runs keyed_hash on known keys and messages and compares each digest, spelt as lowercase hex,
 * with the expected text.
 */
#include "platform/secret.h"

#include <gtest/gtest.h>

#include <string>

// RFC 4231's test cases 1 and 2 for HMAC-SHA-256.
TEST(Secret, KeyedHashIsHmacSha256) {
  const struct {
    std::string key;
    std::string message;
    const char* digest;
  } cases[] = {
      {std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
  };
  for (const auto& c : cases) {
    sha256_digest digest{};
    ASSERT_TRUE(keyed_hash(c.key, c.message, &digest));
    std::string hex;
    for (const unsigned char byte : digest) {
      // The high half goes first: a leading byte of 0xb0 gives index 11, 'b', then index 0, '0',
      // as the expected text begins.
      hex.push_back("0123456789abcdef"[byte >> 4]);
      hex.push_back("0123456789abcdef"[byte & 15]);
    }
    EXPECT_EQ(hex, c.digest);
  }
}
