/*
 * Finds records that were read before: seen_before remembers which source first gave each
 * identity, and duplicates_line tells how many of a source's records were repeats, and of which
 * sources.
 */
#include "report/record_set.h"

#include <string>

bool record_set::seen_before(const stored_record& record, std::size_t source) {
  const record_identity id = identity_of(record.fields, record.band, &scratch_);
  const auto [at, added] = first_read_.emplace(id, static_cast<std::uint32_t>(source));
  if (added) return false;
  // Grown only on a repeat, so duplicates_line checks the size first.
  if (duplicates_.size() <= source) duplicates_.resize(source + 1);
  ++duplicates_[source][at->second];
  return true;
}

std::string record_set::duplicates_line(std::size_t source) const {
  if (source >= duplicates_.size() || duplicates_[source].empty()) return std::string();
  std::uint64_t count = 0;
  std::string where;
  std::size_t listed = 0;
  for (const auto& [first, n] : duplicates_[source]) {
    count += n;
    ++listed;
    // Three sources read "a, b and c", two "a and b".
    if (listed > 1) where += listed == duplicates_[source].size() ? " and " : ", ";
    where += sources_[first];
  }
  return sources_[source] + ": " + std::to_string(count) +
         (count == 1 ? " record is already in " : " records are already in ") + where +
         "; counted once";
}
