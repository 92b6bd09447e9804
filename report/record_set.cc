#include "report/record_set.h"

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
