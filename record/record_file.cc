#include "record/record_file.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "interview/item_catalogue.h"
#include "interview/scoring.h"
#include "interview/system_reason.h"
#include "record/record_layout.h"

std::string format_assessment_record(const assessment& finished) {
  using namespace record_layout;
  std::string record;
  record.reserve(4096 + finished.first_name.size() + finished.last_name.size() +
                 finished.todays_date.size());
  record.append(first_name_label).append(finished.first_name);
  record.append(last_name_label).append(finished.last_name);
  record.append(date_label).append(finished.todays_date).append(details_end);
  record.append(heading);
  for (const question_item& item : item_catalogue) {
    record.append(item.record_question).append(item.record_legend);
    record.append(item.record_answer_label);
    record.append(std::to_string(finished.answers[item.number - 1]));
    record.append(item.number < item_count ? after_answer : after_last_answer);
  }
  record.append(total_label).append(std::to_string(finished.total)).append(after_total);
  record.append(band_message(classify_total(finished.total)));
  record.append(thank_you).append(closing_credit).append(credit_end);
  return record;
}

bool append_assessment_record(const assessment& finished, const std::string& path,
                              std::string* err) {
  const std::string record = format_assessment_record(finished);
  const std::string failure = "cannot save the record to " + path + ": ";

  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (file == nullptr) {
    *err = failure + system_reason(errno);
    return false;
  }
  // Unbuffered, the whole record goes out in one write at the end of the file,
  // so runs appending at the same moment never interleave their records.
  std::setvbuf(file, nullptr, _IONBF, 0);
  errno = 0;
  const bool written = std::fwrite(record.data(), 1, record.size(), file) == record.size();
  const int write_errno = errno;
  errno = 0;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    *err = failure + system_reason(written ? errno : write_errno);
    return false;
  }
  return true;
}
