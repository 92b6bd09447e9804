#include "report/record_set.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

namespace {

// FNV-1a, 64 bits: the second hash beside the library's own.
std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

void append_field(std::string* out, std::string_view field) {
  // A field's length before it, so that no two lists of fields run together alike.
  const auto size = static_cast<std::uint32_t>(field.size());
  out->append(reinterpret_cast<const char*>(&size), sizeof size);
  out->append(field);
}

}  // namespace

bool record_set::seen_before(const stored_record& record, std::size_t source) {
  const assessment& fields = record.fields;
  scratch_.clear();
  append_field(&scratch_, fields.first_name);
  append_field(&scratch_, fields.last_name);
  append_field(&scratch_, fields.todays_date);
  // The numbers as their bytes: the same on every run of this program.
  scratch_.append(reinterpret_cast<const char*>(fields.answers.data()),
                  sizeof(std::int32_t) * fields.answers.size());
  scratch_.append(reinterpret_cast<const char*>(&fields.total), sizeof fields.total);
  scratch_.push_back(static_cast<char>(record.band));
  constexpr std::uint64_t hash_mask = ~std::uint64_t{0} >> source_bits;
  // Never both zero, which marks an empty slot.
  const identity id{std::hash<std::string_view>{}(scratch_) | 1, fnv1a(scratch_) & hash_mask};
  if (slots_.empty()) grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = static_cast<std::size_t>(id.a) & mask;
  for (; slots_[at].a != 0; at = (at + 1) & mask) {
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
  std::vector<slot> slots(slots_.empty() ? 1024 : slots_.size() * 2, slot{0, 0});
  const std::size_t mask = slots.size() - 1;
  for (const slot& kept : slots_) {
    if (kept.a == 0) continue;
    std::size_t at = static_cast<std::size_t>(kept.a) & mask;
    while (slots[at].a != 0) at = (at + 1) & mask;
    slots[at] = kept;
  }
  slots_.swap(slots);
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
