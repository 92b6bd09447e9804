#include "report/reading/text_numbers.h"

#include <cstring>
#include <limits>
#include <stdexcept>

// MurmurHash64A's steps, its blocks in this machine's byte order: names and
// dates are short, and a call to a general hash costs more than hashing them.
std::uint32_t text_numbers::hash_of(std::string_view text) {
  constexpr std::uint64_t m = 0xc6a4a7935bd1e995ULL;
  const char* at = text.data();
  std::size_t left = text.size();
  std::uint64_t hash = 0x5bd1e995u ^ (left * m);
  for (; left >= 8; at += 8, left -= 8) {
    std::uint64_t block;
    std::memcpy(&block, at, sizeof block);
    block *= m;
    block ^= block >> 47;
    block *= m;
    hash ^= block;
    hash *= m;
  }
  if (left > 0) {
    std::uint64_t tail = 0;
    for (std::size_t i = left; i-- > 0;) tail = tail << 8 | static_cast<unsigned char>(at[i]);
    hash ^= tail;
    hash *= m;
  }
  hash ^= hash >> 47;
  hash *= m;
  hash ^= hash >> 47;
  return static_cast<std::uint32_t>(hash);
}

std::uint32_t text_numbers::number_of(std::string_view text, std::uint32_t hash) {
  if (slots_.empty()) grow();
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t high = std::uint64_t{hash} << 32;
  std::size_t slot = hash & mask;
  for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
    if ((slots_[slot] & ~std::uint64_t{0xffffffff}) != high) continue;
    const auto number = static_cast<std::uint32_t>(slots_[slot] - 1);
    if (this->text(number) == text) return number;
  }
  // Numbers fit 32 bits with one to spare for an empty slot: more texts than
  // that would need more than 4 GiB of names alone.
  if (ends_.size() + 1 >= std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("too many distinct names and dates");
  }
  const auto number = static_cast<std::uint32_t>(ends_.size());
  texts_.append(text);
  ends_.push_back(texts_.size());
  slots_[slot] = high | (std::uint64_t{number} + 1);
  // At most half full, so that a search meets an empty slot soon.
  if (ends_.size() * 2 > slots_.size()) grow();
  return number;
}

void text_numbers::grow() {
  std::vector<std::uint64_t> slots(slots_.empty() ? 1024 : slots_.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  for (const std::uint64_t kept : slots_) {
    if (kept == 0) continue;
    std::size_t slot = (kept >> 32) & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = kept;
  }
  slots_.swap(slots);
}
