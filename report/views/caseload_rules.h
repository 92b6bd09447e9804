// Rules of the caseload: the orders of its list of every client, the
// reasons to call a client in care, and the days since a client's latest
// assessment when its dates read both ways.
#ifndef K10_REPORT_VIEWS_CASELOAD_RULES_H_
#define K10_REPORT_VIEWS_CASELOAD_RULES_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "questionnaire/calendar.h"
#include "report/views/rows.h"

// Positions in `rows` by last name, then first name, as sorting keys; clients
// whose names sort alike by `client_keys` (each row's client_key, unique to
// it); the records with no name last, in the order of `rows`.
std::vector<std::size_t> by_name(const std::pmr::vector<client_row>& rows,
                                 const std::vector<std::string_view>& client_keys);

// `order`: positions in `rows`, by name; sorted as asked, by name within ties.
void sort_rows(caseload_order sort, const std::pmr::vector<client_row>& rows,
               std::vector<std::size_t>* order);

// The reasons to call a client in care, as attention_reason flags: a latest
// total of 30 or more; a significant deterioration in the current episode; a
// significant rise since the previous assessment, when that is not the
// episode's first (whose rise is the episode's change); a return, a new
// episode whose first total is 20 or more after one that ended under 20, or
// significantly above where that one ended; a latest K6 of 13 or more with a
// latest total under 30.
unsigned reasons_to_call(const client_row& row, const change_rule& rule);

// The days from the latest of `dates` to `as_of` in each order of day and
// month, leaving out a reading that puts a date after `as_of`: when the two
// differ, from the later reading, and `undecided` is set.
std::optional<std::int64_t> days_read_both_ways(const std::vector<std::string_view>& dates,
                                                const calendar_day& as_of, bool* undecided);

#endif  // K10_REPORT_VIEWS_CASELOAD_RULES_H_
