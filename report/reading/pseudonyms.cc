/*
 * Makes ids from names by keyed hash, and keeps those asked for by number in one string of equal
 * slots.
 */
#include "report/reading/pseudonyms.h"

#include "platform/secret.h"
#include "report/model/client_key.h"

std::string pseudonyms::id_of(std::string_view first_name, std::string_view last_name) const {
  std::string id;
  sha256_digest digest{};
  if (keyed_hash(key_, client_key(first_name, last_name), &digest)) {
    constexpr char hex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < client_id_digits / 2; ++i) {
      id.push_back(hex[digest[i] >> 4]);
      id.push_back(hex[digest[i] & 15]);
    }
  }
  return id;
}

std::string_view pseudonyms::id_of(std::uint32_t first, std::uint32_t last,
                                   std::string_view first_name, std::string_view last_name) {
  // The slot number is taken before the id is appended: with three ids kept, 48 bytes, a new pair
  // gets slot 3.
  const auto [known, added] =
      by_numbers_.emplace(std::uint64_t{first} << 32 | last, ids_.size() / client_id_digits);
  const std::size_t at = std::size_t{known->second} * client_id_digits;
  if (added) {
    const std::string id = id_of(first_name, last_name);
    // A failed id still fills its slot, or every later id would be found at the wrong place.
    ids_.append(id.empty() ? std::string(client_id_digits, '\0') : id);
  }
  const std::string_view id = std::string_view(ids_).substr(at, client_id_digits);
  return id.front() == '\0' ? std::string_view() : id;
}
