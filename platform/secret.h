// A secret key kept in a file of its own, and the keyed hash made with it:
// on POSIX through OpenSSL's libcrypto, loaded only when it is first needed,
// on Windows through the system's cryptography (CNG). Nothing here is written
// by hand.
#ifndef K10_PLATFORM_SECRET_H_
#define K10_PLATFORM_SECRET_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

constexpr std::size_t secret_key_size = 32;

enum class key_file { read, created, refused };

// Reads the key in `path`. When there is no such file, makes one: a new key
// of secret_key_size bytes from the system's random generator, readable and
// writable by its owner alone. The file is opened as itself, never through a
// link, and without waiting on a pipe or a device. A link, anything but a
// regular file, a file of another user's, one that others may read or
// change, and one that does not hold exactly one key are refused, with
// `reason` worded to follow the file's name: "is a link: ...", "is not a
// regular file", "belongs to another user: ...", "can be read or changed by
// others: ...", "is empty", "is not a key of 32 bytes"; or "cannot be
// opened: ", "cannot be read: " or "cannot be made: " and the system's reason.
key_file read_or_create_key(const std::string& path, std::string* key, std::string* reason);

// Makes the keyed hash ready: on POSIX, loads the library that makes it,
// which no other part of k10 needs. False, with the reason, when it cannot.
[[nodiscard]] bool load_keyed_hash(std::string* reason);

using sha256_digest = std::array<unsigned char, 32>;

// HMAC-SHA-256 of `message` under `key`; false when the library fails.
[[nodiscard]] bool keyed_hash(std::string_view key, std::string_view message,
                              sha256_digest* digest);

#endif  // K10_PLATFORM_SECRET_H_
