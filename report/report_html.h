// The report as one self-contained HTML page, to open offline and print.
#ifndef K10_REPORT_REPORT_HTML_H_
#define K10_REPORT_REPORT_HTML_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interview/scoring.h"
#include "record/record_reader.h"

// One client's records in a file, summed up.
struct client_summary {
  std::string first_name;  // as first stored
  std::string last_name;
  std::uint64_t count = 0;
  std::string first_date;
  std::string latest_date;
  std::int32_t first_total = 0;
  std::int32_t latest_total = 0;
  score_band latest_band = score_band::well;
};

// One client's page: the chart of the totals, a row per assessment, the ten
// answers of each, and what bands and K6 mean. `records` are in file order.
std::string client_page(std::string_view file, std::string_view first_name,
                        std::string_view last_name, const std::vector<stored_record>& records);

// The caseload: a row per client, in the order given.
std::string caseload_page(std::string_view file, const std::vector<client_summary>& clients);

#endif  // K10_REPORT_REPORT_HTML_H_
