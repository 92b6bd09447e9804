#include "report/reading/record_set.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "record/record_file.h"

namespace {

// Slots made ahead at most: 4 MiB, for the records of about 500 MB of files;
// a table that needs more grows.
constexpr std::size_t most_slots_ahead = std::size_t{1} << 18;
constexpr std::size_t fewest_slots = 1024;

// The bytes of the smallest record this program writes: no file holds more
// records than its size over this, give or take records edited by hand.
std::size_t smallest_record_bytes() {
  static const std::size_t bytes = format_assessment_record(assessment{}).size();
  return bytes;
}

}  // namespace

copies_key copies_key_of(const stored_record& record, const record_texts& texts) {
  // The fields two to a word, hashed as MurmurHash64A hashes blocks, in two
  // lanes of different seeds at once.
  const assessment& fields = record.fields;
  const auto two = [](std::uint64_t low, std::int32_t high) {
    return low | std::uint64_t{static_cast<std::uint32_t>(high)} << 32;
  };
  const auto answer = [&fields](std::size_t k) {
    return static_cast<std::uint32_t>(fields.answers[k]);
  };
  const std::uint64_t words[] = {
      two(texts.first_name, static_cast<std::int32_t>(texts.last_name)),
      two(texts.date, fields.total),
      two(answer(0), fields.answers[1]),
      two(answer(2), fields.answers[3]),
      two(answer(4), fields.answers[5]),
      two(answer(6), fields.answers[7]),
      two(answer(8), fields.answers[9]),
      static_cast<std::uint64_t>(record.band),
  };
  static_assert(item_count == 10, "two answers to a word");
  constexpr std::uint64_t m = 0xc6a4a7935bd1e995ULL;
  constexpr std::uint64_t size = sizeof words;
  std::uint64_t a = 0x9e3779b97f4a7c15ULL ^ (size * m);
  std::uint64_t b = 0xc2b2ae3d27d4eb4fULL ^ (size * m);
  for (std::uint64_t word : words) {
    word *= m;
    word ^= word >> 47;
    word *= m;
    a = (a ^ word) * m;
    b = (b ^ word) * m;
  }
  const auto finish = [](std::uint64_t hash) {
    hash ^= hash >> 47;
    hash *= m;
    return hash ^ (hash >> 47);
  };
  return {finish(a), finish(b)};
}

std::uint64_t records_in(std::uint64_t bytes) { return bytes / smallest_record_bytes(); }

record_set::record_set(const std::vector<std::string>& sources, std::uint64_t bytes)
    : sources_(sources) {
  const std::uint64_t records = records_in(bytes);
  // At most three quarters full once the records expected are in.
  const std::uint64_t slots = std::min<std::uint64_t>(records * 4 / 3 + 1, most_slots_ahead);
  slots_.assign(std::max<std::size_t>(static_cast<std::size_t>(slots), fewest_slots), slot{0, 0});
}

bool record_set::seen_before(const copies_key& key, std::size_t source) {
  constexpr std::uint64_t hash_mask = ~std::uint64_t{0} >> source_bits;
  // Never both zero, which marks an empty slot.
  const slot id{key.a | 1, key.b & hash_mask};
  const std::size_t size = slots_.size();
  std::size_t at = first_slot(id.a, size);
  for (; slots_[at].a != 0; at = at + 1 == size ? 0 : at + 1) {
    if (slots_[at].a == id.a && (slots_[at].b & hash_mask) == id.b) {
      const auto first = static_cast<std::uint32_t>(slots_[at].b >> (64 - source_bits));
      if (duplicates_.size() <= source) duplicates_.resize(source + 1);
      ++duplicates_[source][first];
      return true;
    }
  }
  // Files past the millionth share the last number, which only words the
  // line that names where copies were first read.
  const std::uint64_t number = std::min<std::uint64_t>(source, (1u << source_bits) - 1);
  slots_[at] = {id.a, id.b | number << (64 - source_bits)};
  if (++count_ * 4 > slots_.size() * 3) grow();
  return false;
}

void record_set::grow() {
  slots grown(slots_.size() * 2, slot{0, 0});
  const std::size_t size = grown.size();
  for (const slot& kept : slots_) {
    if (kept.a == 0) continue;
    std::size_t at = first_slot(kept.a, size);
    while (grown[at].a != 0) at = at + 1 == size ? 0 : at + 1;
    grown[at] = kept;
  }
  slots_.swap(grown);
}

std::string record_set::duplicates_line(std::size_t source) const {
  if (source >= duplicates_.size() || duplicates_[source].empty()) return std::string();
  std::uint64_t count = 0;
  std::vector<std::string_view> others;
  bool in_itself = false;
  for (const auto& [first, n] : duplicates_[source]) {
    count += n;
    if (first == source) {
      in_itself = true;
    } else {
      others.push_back(sources_[first]);
    }
  }
  std::string where;
  for (std::size_t i = 0; i < others.size(); ++i) {
    if (i > 0) where += i + 1 == others.size() ? " and " : ", ";
    where += others[i];
  }
  if (!where.empty()) where.insert(0, "in ");
  if (in_itself) where += where.empty() ? "earlier in this file" : ", and earlier in this file";
  return sources_[source] + ": " + std::to_string(count) +
         (count == 1 ? " record is already " : " records are already ") + where + "; counted once";
}
