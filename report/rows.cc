#include "report/rows.h"

#include "platform/system_io.h"

std::string client_key(std::string_view first_name, std::string_view last_name) {
  // A tab is never part of a name.
  return matching_key(first_name) + '\t' + matching_key(last_name);
}

std::int64_t total_change(std::int32_t earlier, std::int32_t later) {
  return std::int64_t{later} - earlier;
}

assessment_row row_of(const stored_record& record) {
  assessment_row row;
  row.record = &record;
  row.k6 = k6_score(record.fields.answers);
  return row;
}
