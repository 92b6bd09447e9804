/*
 * Gives each distinct text a number, through a hash table whose slots point into one run of stored
 * entries. A look-up probes from the hash's low bits; a miss appends the entry, notes its start
 * and fills the empty slot where the search stopped. Growing rebuilds the slots from the stored
 * texts.
 */
#include "report/reading/text_numbers.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "text/text_hash.h"

std::uint64_t text_numbers::hash_of(std::string_view text) {
  return short_text_hash(text, 0x5bd1e995u);
}

std::uint32_t text_numbers::number_of(std::string_view text, std::uint64_t hash) {
  if (slots_.empty()) grow();
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t tag = hash >> start_bits;
  std::size_t slot = hash & mask;
  for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
    // Differing top 24 bits rule an entry out without reading it; equal ones still need the full
    // comparison.
    if (slots_[slot] >> start_bits != tag) continue;
    const std::uint64_t start = (slots_[slot] & start_mask) - 1;
    if (entry_at(start) == text) {
      std::uint32_t number;
      std::memcpy(&number, texts_.data() + start, sizeof number);
      return number;
    }
  }
  // A number fits 32 bits and an entry's start 40, with room to spare:
  // more would take over 4 billion texts, or a terabyte of them.
  if (starts_.size() + 1 >= std::numeric_limits<std::uint32_t>::max() ||
      texts_.size() + header + text.size() >= start_mask ||
      text.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("too many distinct names and dates");
  }
  const auto number = static_cast<std::uint32_t>(starts_.size());
  const auto size = static_cast<std::uint32_t>(text.size());
  const std::uint64_t start = texts_.size();
  texts_.append(reinterpret_cast<const char*>(&number), sizeof number);
  texts_.append(reinterpret_cast<const char*>(&size), sizeof size);
  texts_.append(text);
  starts_.push_back(start);
  // The first entry starts at 0, which would read as an empty slot, hence start + 1.
  slots_[slot] = tag << start_bits | (start + 1);
  // At most half full, so that a search meets an empty slot soon.
  if (starts_.size() * 2 > slots_.size()) grow();
  return number;
}

// Sizes stay powers of two, as the mask needs: the 513th text turns 1024 slots into 2048.
void text_numbers::grow() {
  std::pmr::vector<std::uint64_t> slots(slots_.empty() ? 1024 : slots_.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  for (const std::uint64_t start : starts_) {
    const std::uint64_t hash = hash_of(entry_at(start));
    std::size_t slot = hash & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = (hash >> start_bits) << start_bits | (start + 1);
  }
  slots_.swap(slots);
}
