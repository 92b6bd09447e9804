#include "platform/secret.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/test_support.h"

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

// A key file with any bit of its mode for the group or for others is
// refused, whatever its owner may do: each of the six bits beside 0600 and
// 0400, and modes people set; one for its owner alone is read.
TEST(Secret, KeyFileThatOthersMayUseIsRefused) {
  const std::string key(secret_key_size, 'k');
  std::vector<mode_t> refused = {0660, 0666, 0644, 0777};
  for (const mode_t bit : {S_IRGRP, S_IWGRP, S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH}) {
    refused.push_back(0600 | bit);
    refused.push_back(0400 | bit);
  }
  const struct {
    std::vector<mode_t> modes;
    key_file verdict;
  } cases[] = {{refused, key_file::refused}, {{0600, 0400}, key_file::read}};
  for (const auto& c : cases) {
    for (const mode_t mode : c.modes) {
      char octal[8];
      std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode));
      SCOPED_TRACE(std::string("mode ") + octal);
      scratch_dir dir;
      const std::string path = (dir / "clinic.key").string();
      write_file(path, key);
      ASSERT_EQ(chmod(path.c_str(), mode), 0);
      std::string read;
      std::string reason;
      EXPECT_EQ(read_or_create_key(path, &read, &reason), c.verdict) << reason;
      if (c.verdict == key_file::refused) {
        EXPECT_EQ(reason, "can be read or changed by others: make it yours alone (chmod 600)");
        EXPECT_EQ(read, "");
      } else {
        EXPECT_EQ(read, key);
      }
    }
  }
}
