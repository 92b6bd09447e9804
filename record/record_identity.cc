#include "record/record_identity.h"

#include <cstring>
#include <string>

namespace {

// Writes `value` in decimal, as std::to_string does; returns the end. Nearly
// every value written is a length or an answer of one or two digits.
char* put_decimal(char* out, std::uint64_t value) {
  if (value < 10) {
    *out = static_cast<char>('0' + value);
    return out + 1;
  }
  if (value < 100) {
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
  }
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

// A field's length before it, so that no two lists of fields run together
// alike. Fields are short: a loop costs less than a call to memcpy.
char* put_field(char* out, std::string_view field) {
  out = put_decimal(out, field.size());
  *out++ = ':';
  for (const char c : field) *out++ = c;
  return out;
}

char* put_number_field(char* out, std::int32_t number) {
  if (number >= 0 && number < 10) {
    out[0] = '1';
    out[1] = ':';
    out[2] = static_cast<char>('0' + number);
    return out + 3;
  }
  char text[12];
  char* end = text;
  if (number < 0) *end++ = '-';
  // The magnitude in 64 bits, so that the most negative number has one too.
  const std::int64_t wide = number;
  end = put_decimal(end, static_cast<std::uint64_t>(wide < 0 ? -wide : wide));
  return put_field(out, std::string_view(text, static_cast<std::size_t>(end - text)));
}

// The most bytes the fields other than the names and the date take: eleven
// numbers ("11:-2147483648"), the band and three length prefixes.
constexpr std::size_t most_fixed_bytes = 11 * 14 + 15 + 3 * 21;

std::uint64_t little_endian_64(const char* at) {
  const auto byte = [at](int i) {
    return static_cast<std::uint64_t>(static_cast<unsigned char>(at[i]));
  };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24 | byte(4) << 32 | byte(5) << 40 |
         byte(6) << 48 | byte(7) << 56;
}

// The identity's bytes: each field as its length in decimal, ":" and its
// bytes, the numbers in decimal.
struct decimal_fields {
  char* out;
  void text(std::string_view field) { out = put_field(out, field); }
  void number(std::int32_t number) { out = put_number_field(out, number); }
};

// Writes the fields through `Fields` where they fit on the stack, as nearly
// every record's do, and hands their bytes to `hash`: a report asks this of
// every record read. `scratch` holds those of a record with names too long
// for the stack.
template <typename Fields, typename Hash>
auto hash_fields(const assessment& fields, score_band band, std::string* scratch, Hash hash) {
  char local[512];
  const std::size_t most = most_fixed_bytes + fields.first_name.size() + fields.last_name.size() +
                           fields.todays_date.size();
  std::string own;
  char* start = local;
  if (most > sizeof local) {
    std::string& bytes = scratch != nullptr ? *scratch : own;
    bytes.resize(most);
    start = &bytes[0];
  }
  Fields sink{start};
  identity_fields(fields, band, sink);
  return hash(std::string_view(start, static_cast<std::size_t>(sink.out - start)));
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
  return hash_fields<decimal_fields>(fields, band, scratch, [](std::string_view bytes) {
    return record_identity{fnv1a_64(bytes), murmur_hash_64a(bytes, 0)};
  });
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
