/*
 * Looks up a date's work by its number, filling each part of an entry when first asked for.
 */
#include "report/reading/day_cache.h"

std::optional<calendar_day> day_cache::day(std::uint32_t date, std::string_view text,
                                           std::optional<date_order> order) {
  entry* found = entry_of(date);
  if (found == nullptr) return day_of(text, order);
  entry& e = *found;
  const int k = !order ? 0 : *order == date_order::day_first ? 1 : 2;
  // The bit, not the optional, says the day is known, so a text that gives no day is also
  // remembered.
  if ((e.known & (1u << k)) == 0) {
    e.days[k] = day_of(text, order);
    e.known |= static_cast<std::uint8_t>(1u << k);
  }
  return e.days[k];
}

void day_cache::see(std::uint32_t date, std::string_view text, date_reading* dates) {
  entry* e = entry_of(date);
  if (e == nullptr) {
    dates->see(text);
    return;
  }
  if ((e->known & 8u) == 0) {
    e->evidence = dates->evidence(text);
    e->known |= 8u;
  }
  dates->see(e->evidence);
}

day_cache::entry* day_cache::entry_of(std::uint32_t date) {
  // Numbers from 65536 up get no entry, which bounds the table.
  if (date >= max_entries) return nullptr;
  if (date >= entries_.size()) entries_.resize(std::size_t{date} + 1);
  return &entries_[date];
}
