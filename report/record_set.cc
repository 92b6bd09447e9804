#include "report/record_set.h"

#include <functional>
#include <string_view>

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
  out->append(std::to_string(field.size())).push_back(':');
  out->append(field);
}

}  // namespace

bool record_set::seen_before(const stored_record& record, std::size_t source) {
  const assessment& fields = record.fields;
  scratch_.clear();
  append_field(&scratch_, fields.first_name);
  append_field(&scratch_, fields.last_name);
  append_field(&scratch_, fields.todays_date);
  for (const std::int32_t answer : fields.answers) append_field(&scratch_, std::to_string(answer));
  append_field(&scratch_, std::to_string(fields.total));
  append_field(&scratch_, std::to_string(static_cast<int>(record.band)));
  const identity id{std::hash<std::string_view>{}(scratch_), fnv1a(scratch_)};
  const auto [at, added] = first_read_.emplace(id, static_cast<std::uint32_t>(source));
  if (added) return false;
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
    if (listed > 1) where += listed == duplicates_[source].size() ? " and " : ", ";
    where += sources_[first];
  }
  return sources_[source] + ": " + std::to_string(count) +
         (count == 1 ? " record is already in " : " records are already in ") + where +
         "; counted once";
}
