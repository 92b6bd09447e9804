#include "record/record_identity.h"

#include <string>

namespace {

void append_field(std::string* out, std::string_view field) {
  // A field's length before it, so that no two lists of fields run together alike.
  out->append(std::to_string(field.size())).push_back(':');
  out->append(field);
}

std::uint64_t little_endian_64(const char* at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(at[i]);
  return value;
}

constexpr char hex_digits[] = "0123456789abcdef";

void append_hex(std::string* out, std::uint64_t value) {
  for (int shift = 60; shift >= 0; shift -= 4) out->push_back(hex_digits[(value >> shift) & 0xf]);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::uint64_t fnv1a_64(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::uint64_t murmur_hash_64a(std::string_view bytes, std::uint64_t seed) {
  constexpr std::uint64_t m = 0xc6a4a7935bd1e995ULL;
  constexpr int r = 47;
  std::uint64_t hash = seed ^ (static_cast<std::uint64_t>(bytes.size()) * m);
  const std::size_t blocks = bytes.size() / 8;
  for (std::size_t i = 0; i < blocks; ++i) {
    std::uint64_t k = little_endian_64(bytes.data() + 8 * i);
    k *= m;
    k ^= k >> r;
    k *= m;
    hash ^= k;
    hash *= m;
  }
  const std::string_view tail = bytes.substr(8 * blocks);
  if (!tail.empty()) {
    for (std::size_t i = tail.size(); i-- > 0;) {
      hash ^= static_cast<std::uint64_t>(static_cast<unsigned char>(tail[i])) << (8 * i);
    }
    hash *= m;
  }
  hash ^= hash >> r;
  hash *= m;
  hash ^= hash >> r;
  return hash;
}

record_identity identity_of(const assessment& fields, score_band band, std::string* scratch) {
  std::string own;
  std::string& bytes = scratch != nullptr ? *scratch : own;
  bytes.clear();
  append_field(&bytes, fields.first_name);
  append_field(&bytes, fields.last_name);
  append_field(&bytes, fields.todays_date);
  for (const std::int32_t answer : fields.answers) append_field(&bytes, std::to_string(answer));
  append_field(&bytes, std::to_string(fields.total));
  append_field(&bytes, band_name(band));
  return {fnv1a_64(bytes), murmur_hash_64a(bytes, 0)};
}

std::string identity_text(const record_identity& id) {
  std::string text;
  text.reserve(32);
  append_hex(&text, id.fnv);
  append_hex(&text, id.murmur);
  return text;
}

bool read_identity(std::string_view text, record_identity* id) {
  if (text.size() != 32) return false;
  std::uint64_t halves[2] = {0, 0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int digit = hex_value(text[i]);
    if (digit < 0) return false;
    halves[i / 16] = (halves[i / 16] << 4) | static_cast<std::uint64_t>(digit);
  }
  *id = {halves[0], halves[1]};
  return true;
}
