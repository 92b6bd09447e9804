// What reading alone costs a report: parses every record of a file with the
// report's own record reader, and hands none of them to a view; beside
// read_floor and the views, bench/report_bench.py shows how much of a view's
// time the reading takes. Usage: read_records FILE
#include <cstdio>
#include <memory>
#include <string>

#include "record/record_reader.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: read_records FILE\n", stderr);
    return 2;
  }
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(argv[1], "rb"),
                                                             &std::fclose);
  if (!file) {
    std::fprintf(stderr, "read_records: cannot read %s\n", argv[1]);
    return 1;
  }
  record_reader reader(file.get());
  stored_record record;
  std::string err;
  unsigned long long records = 0;
  unsigned long long damaged = 0;
  long long totals = 0;
  for (;;) {
    const read_result result = reader.next(&record, &err);
    if (result == read_result::record) {
      ++records;
      totals += record.fields.total;
    } else if (result == read_result::damaged) {
      ++damaged;
    } else if (result == read_result::end) {
      break;
    } else {
      std::fprintf(stderr, "read_records: cannot read %s\n", argv[1]);
      return 1;
    }
  }
  std::printf("%llu records, %llu damaged, totals %lld\n", records, damaged, totals);
  return 0;
}
