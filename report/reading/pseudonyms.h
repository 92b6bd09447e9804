// Pseudonymous exports: every client's names give way to a client id, a keyed
// hash (HMAC-SHA-256) of the client's key under a key kept in a file of its
// own. The same client has the same id across files, exports and years under
// one key; without the key an id cannot be turned back into a name by
// trying names.
#ifndef K10_REPORT_READING_PSEUDONYMS_H_
#define K10_REPORT_READING_PSEUDONYMS_H_

#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>

// How many hex digits of the hash an id keeps: 64 bits, so that two clients
// of a service share one only once in billions of services.
constexpr std::size_t client_id_digits = 16;

class pseudonyms {
 public:
  explicit pseudonyms(std::string key) : key_(std::move(key)) {}

  // The id of the client of these names (as client_key() matches them); empty
  // when the hash cannot be made.
  std::string id_of(std::string_view first_name, std::string_view last_name) const;
  // The same, for names that the reading numbered `first` and `last`: made
  // once for each pair of numbers, however many records spell the names so.
  std::string_view id_of(std::uint32_t first, std::uint32_t last, std::string_view first_name,
                         std::string_view last_name);

 private:
  std::string key_;
  // Each pair of numbers' id, client_id_digits to an id, one after another;
  // an id that could not be made is all zero bytes.
  std::unordered_map<std::uint64_t, std::uint32_t> by_numbers_;
  std::pmr::string ids_;
};

#endif  // K10_REPORT_READING_PSEUDONYMS_H_
