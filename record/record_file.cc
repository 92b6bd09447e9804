/*
 * Turns a finished assessment into record text by walking the layout's grammar, which the exact
 * parser is built from too, so writer and reader change together. The text then goes to
 * append_whole, which does the locking and writing. Failures come back from there unchanged, as
 * false and a reason in `err`.
 */
#include "record/record_file.h"

#include <string>

#include "platform/system_io.h"
#include "questionnaire/scoring.h"
#include "record/append_whole.h"
#include "record/record_layout.h"

namespace {

constexpr std::string_view saved_record = "record";

}  // namespace

std::string format_assessment_record(const assessment& finished) {
  std::string record;
  // Room for the fixed texts and the details, to spare regrowth; a longer record still fits.
  record.reserve(4096 + finished.first_name.size() + finished.last_name.size() +
                 finished.todays_date.size());
  for (const record_piece& piece : record_grammar()) {
    switch (piece.kind) {
      case piece_kind::text:
        record.append(piece.text);
        break;
      case piece_kind::first_name:
        record.append(finished.first_name);
        break;
      case piece_kind::last_name:
        record.append(finished.last_name);
        break;
      case piece_kind::todays_date:
        record.append(finished.todays_date);
        break;
      case piece_kind::answer:
        // Items count from 1: item 10 is answers[9].
        record.append(std::to_string(finished.answers[piece.item - 1]));
        break;
      case piece_kind::total:
        record.append(std::to_string(finished.total));
        break;
      case piece_kind::band_message:
        // The band is worked out from the total here, so `total` must be set before formatting.
        record.append(band_message(classify_total(finished.total)));
        break;
      case piece_kind::credit:
        record.append(closing_credit).append(record_layout::record_credit_end);
        break;
    }
  }
  return record;
}

std::string with_owner(const std::string& path, const std::string& reason) {
  // Only this exact reason gains the owner.
  if (reason != permission_denied) return reason;
  const std::string owner = other_owner(path);
  if (owner.empty()) return reason;
  return reason + " (the file belongs to " + owner +
         "; see \"Sharing the record file\" in the README)";
}

bool check_record_file(const std::string& path, std::string* err) {
  return check_append_to(path, saved_record, err);
}

bool append_assessment_record(const assessment& finished, const std::string& path, std::string* err,
                              const std::function<void(const std::string&)>& tell) {
  // The default checks leave an unended last line alone: a record ends without a line end, so
  // mending would break the line between records.
  return append_whole(path, format_assessment_record(finished), saved_record, err, tell);
}
