// Drives the whole dialogue with arbitrary input and checks that the run ends
// in one of two ways: one well-formed record whose answers are 1 to 5, whose
// total and band agree with them and whose details the reader gives back as
// stored, or no record at all and a reason.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "interview/interview.h"
#include "questionnaire/item_catalogue.h"
#include "questionnaire/scoring.h"
#include "record/record_file.h"
#include "record/record_reader.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace {

// Takes the text up to `end` from `record` at `at`, which must start with `label`.
std::string field(const std::string& record, std::size_t* at, std::string_view label, char end) {
  require(record.compare(*at, label.size(), label) == 0, "a label is missing");
  const std::size_t start = *at + label.size();
  const std::size_t stop = record.find(end, start);
  require(stop != std::string::npos, "a field does not end");
  *at = stop;
  return record.substr(start, stop - start);
}

void check_record(const std::string& record, const std::string& console) {
  assessment parsed;
  std::size_t at = 0;
  parsed.first_name = field(record, &at, "FIRST NAME:  ", '\t');
  parsed.last_name = field(record, &at, "\t LAST NAME:  ", '\t');
  parsed.todays_date = field(record, &at, "\tTODAYS DATE:  ", '\n');
  for (const std::string* word : {&parsed.first_name, &parsed.last_name, &parsed.todays_date}) {
    require(!word->empty(), "an empty detail was recorded");
    for (char c : *word) require(!ends_word(c), "a detail holds a blank or a line end");
  }
  for (const std::string* name : {&parsed.first_name, &parsed.last_name}) {
    std::string nfc;
    require(is_visible_name(*name), "a name holds what a reader cannot see");
    require(to_nfc(*name, &nfc) && nfc == *name, "a name was not stored composed");
    require(character_count(*name) <= max_detail_size, "a name is longer than the limit");
  }
  std::int64_t sum = 0;
  for (const question_item& item : item_catalogue) {
    at = record.find(item.record_answer_label, at);
    require(at != std::string::npos, "an answer is missing");
    const std::string answer = field(record, &at, item.record_answer_label, '\n');
    require(answer.size() == 1 && answer[0] >= '1' && answer[0] <= '5', "an answer is not 1 to 5");
    parsed.answers[item.number - 1] = answer[0] - '0';
    sum += answer[0] - '0';
  }
  parsed.total = total_score(parsed.answers);
  require(parsed.total == sum && sum >= 10 && sum <= 50, "the total is not the sum");
  // The whole record, total and band included, is exactly what these fields give.
  require(record == format_assessment_record(parsed), "the record is not well formed");
  const std::string shown = std::string(total_label) + std::to_string(parsed.total) +
                            std::string(band_message(classify_total(parsed.total)));
  require(console.find(shown) != std::string::npos, "the console shows another total or band");

  // Whatever the interview accepts, the report reads back as the bytes stored.
  std::FILE* file = std::fopen(scratch_record_path().c_str(), "rb");
  require(file != nullptr, "cannot open the record file");
  record_reader reader(file);
  stored_record stored;
  std::string err;
  const read_result result = reader.next(&stored, &err);
  std::fclose(file);
  require(result == read_result::record, "the record does not read back");
  require(stored.fields.first_name == parsed.first_name &&
              stored.fields.last_name == parsed.last_name &&
              stored.fields.todays_date == parsed.todays_date,
          "the details read back differ from those stored");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& path = scratch_record_path();
  std::filesystem::remove(path);

  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out;
  std::string err;
  // Some inputs as typed at a terminal, where a detail takes a line of its own.
  const bool ok = run_interview(in, out, path.string(), &err, size % 3 == 0);

  if (!ok) {
    require(!err.empty() && err.find('\n') == std::string::npos, "no one-line reason");
    require(!std::filesystem::exists(path), "a record was written for a failed run");
    return 0;
  }
  std::ifstream file(path, std::ios::binary);
  const std::string record{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  check_record(record, out.str());
  return 0;
}
