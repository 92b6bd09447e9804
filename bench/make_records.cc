// Writes a record file of about the given size with k10's own record writer,
// for the report benchmark: make_records FILE MEGABYTES. Like a clinic's file,
// it holds about four assessments of each client, months apart and
// interleaved with the others'.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "questionnaire/scoring.h"
#include "record/record_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_records FILE MEGABYTES\n";
    return 2;
  }
  const unsigned long long target = std::strtoull(argv[2], nullptr, 10) << 20;
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  unsigned long long written = 0;
  unsigned seed = 12345;
  // A record is about 2.5 KB: the clients that give each about four.
  const unsigned long long clients = std::max(1ULL, target / (4 * 2500));
  for (unsigned n = 0; written < target; ++n) {
    assessment a;
    const unsigned long long client = n % clients;
    a.first_name = "Client" + std::to_string(client % 5000);
    a.last_name = "Family" + std::to_string(client / 5000);
    a.todays_date = std::to_string(n % 28 + 1) + "/" + std::to_string(n % 12 + 1) + "/2026";
    for (auto& answer : a.answers) {
      seed = seed * 1103515245u + 12345u;
      answer = static_cast<int>((seed >> 16) % 5) + 1;
    }
    a.total = total_score(a.answers);
    const std::string record = format_assessment_record(a);
    out << record;
    written += record.size();
  }
  if (!out.flush()) {
    std::cerr << "make_records: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
