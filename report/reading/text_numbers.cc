#include "report/reading/text_numbers.h"

#include <limits>
#include <stdexcept>

#include "record/record_identity.h"

namespace {

std::uint32_t hash_of(std::string_view text) {
  return static_cast<std::uint32_t>(murmur_hash_64a(text, 0x5bd1e995u));
}

}  // namespace

std::uint32_t text_numbers::number_of(std::string_view text) {
  const std::uint32_t hash = hash_of(text);
  if (slots_.empty()) grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = hash & mask;
  for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
    const std::uint32_t number = slots_[slot] - 1;
    if (hashes_[number] == hash && this->text(number) == text) return number;
  }
  // Numbers fit 32 bits with one to spare for an empty slot: more texts than
  // that would need more than 4 GiB of names alone.
  if (ends_.size() + 1 >= std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("too many distinct names and dates");
  }
  const auto number = static_cast<std::uint32_t>(ends_.size());
  texts_.append(text);
  ends_.push_back(texts_.size());
  hashes_.push_back(hash);
  slots_[slot] = number + 1;
  // At most half full, so that a search meets an empty slot soon.
  if (ends_.size() * 2 > slots_.size()) grow();
  return number;
}

void text_numbers::grow() {
  std::vector<std::uint32_t> slots(slots_.empty() ? 1024 : slots_.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  for (std::uint32_t number = 0; number < ends_.size(); ++number) {
    std::size_t slot = hashes_[number] & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = number + 1;
  }
  slots_.swap(slots);
}
