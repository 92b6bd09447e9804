/*
 * Joins a client's names into one key, hashes it under the secret key and keeps the id for later
 * calls.
 */
#include "report/reading/pseudonyms.h"

#include "platform/secret.h"
#include "report/views/rows.h"

const std::string& pseudonyms::id_of(std::string_view first_name, std::string_view last_name) {
  std::string client = client_key(first_name, last_name);
  const auto known = ids_.find(client);
  if (known != ids_.end()) return known->second;
  std::string id;
  sha256_digest digest{};
  if (keyed_hash(key_, client, &digest)) {
    constexpr char hex[] = "0123456789abcdef";
    // Each byte gives two digits, high half first: 16 digits take the first 8 bytes.
    for (std::size_t i = 0; i < client_id_digits / 2; ++i) {
      id.push_back(hex[digest[i] >> 4]);
      id.push_back(hex[digest[i] & 15]);
    }
  }
  return ids_.emplace(std::move(client), std::move(id)).first->second;
}
