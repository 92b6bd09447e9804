#include "report/reading/day_cache.h"

#include <functional>

std::optional<calendar_day> day_cache::day(std::string_view date, std::optional<date_order> order) {
  entry* found = entry_of(date);
  if (found == nullptr) return day_of(date, order);
  entry& e = *found;
  const int k = !order ? 0 : *order == date_order::day_first ? 1 : 2;
  if ((e.known & (1u << k)) == 0) {
    e.days[k] = day_of(date, order);
    e.known |= static_cast<std::uint8_t>(1u << k);
  }
  return e.days[k];
}

void day_cache::see(std::string_view date, date_reading* dates) {
  entry* e = entry_of(date);
  if (e == nullptr) {
    dates->see(date);
    return;
  }
  if ((e->known & 8u) == 0) {
    e->evidence = evidence_of(date);
    e->known |= 8u;
  }
  dates->see(e->evidence);
}

std::string_view day_cache::text(std::size_t i) const {
  const std::size_t begin = i == 0 ? 0 : text_ends_[i - 1];
  return std::string_view(texts_).substr(begin, text_ends_[i] - begin);
}

day_cache::entry* day_cache::entry_of(std::string_view date) {
  const std::size_t hash = std::hash<std::string_view>{}(date);
  if (slots_.empty()) grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = hash & mask;
  for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
    const std::size_t i = slots_[slot] - 1;
    if (hashes_[i] == hash && text(i) == date) return &entries_[i];
  }
  if (entries_.size() == max_entries) return nullptr;
  entries_.emplace_back();
  texts_.append(date);
  text_ends_.push_back(texts_.size());
  hashes_.push_back(hash);
  slots_[slot] = static_cast<std::uint32_t>(entries_.size());
  // At most half full, so that a search meets an empty slot soon.
  if (entries_.size() * 2 > slots_.size()) grow();
  return &entries_.back();
}

void day_cache::grow() {
  std::vector<std::uint32_t> slots(slots_.empty() ? 256 : slots_.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    std::size_t slot = hashes_[i] & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = static_cast<std::uint32_t>(i + 1);
  }
  slots_.swap(slots);
}
