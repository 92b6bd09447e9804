#include "record/record_file.h"

#include <string>

#include "platform/system_io.h"
#include "questionnaire/scoring.h"
#include "record/record_layout.h"

std::string format_assessment_record(const assessment& finished) {
  std::string record;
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
        record.append(std::to_string(finished.answers[piece.item - 1]));
        break;
      case piece_kind::total:
        record.append(std::to_string(finished.total));
        break;
      case piece_kind::band_message:
        record.append(band_message(classify_total(finished.total)));
        break;
      case piece_kind::credit:
        record.append(closing_credit).append(record_layout::record_credit_end);
        break;
    }
  }
  return record;
}

namespace {

std::string cannot_save(const std::string& path, const std::string& reason) {
  return "cannot save the record to " + path + ": " + with_owner(path, reason);
}

}  // namespace

std::string with_owner(const std::string& path, const std::string& reason) {
  if (reason != permission_denied) return reason;
  const std::string owner = other_owner(path);
  if (owner.empty()) return reason;
  return reason + " (the file belongs to " + owner +
         "; see \"Sharing the record file\" in the README)";
}

bool check_record_file(const std::string& path, std::string* err) {
  std::string reason;
  if (check_appendable(path, &reason)) return true;
  *err = cannot_save(path, reason);
  return false;
}

bool append_assessment_record(const assessment& finished, const std::string& path, std::string* err,
                              const std::function<void(const std::string&)>& tell) {
  const std::string record = format_assessment_record(finished);
  std::string reason;
  owned_file file(open_for_append(path, &reason));
  if (file.get() == no_file) {
    *err = cannot_save(path, reason);
    return false;
  }
  // Under the lock, so that no other run's record is cut off with a fragment.
  // The wait for it can be ended; the save that follows cannot.
  const auto waiting = [&] {
    if (tell) tell("waiting for " + path + ", which another program is writing");
  };
  if (!lock_for_append(file.get(), waiting, &reason)) {
    *err = interrupted() ? std::string(wait_interrupted) + " for " + path + "; nothing was saved"
                         : cannot_save(path, reason);
    return false;
  }
  hold_interruptions();
  // Without the size before the write, a failed write could not be cut back
  // without risking what was there: then nothing is written.
  std::uint64_t size_before = 0;
  bool saved = file_size(file.get(), &size_before, &reason);
  if (saved) {
    saved = write_once_at_end(file.get(), record, &reason);
    std::uint64_t size_after = 0;
    std::string cut_reason;
    if (!saved && file_size(file.get(), &size_after, &cut_reason) && size_after > size_before &&
        !cut_back(file.get(), size_before, &cut_reason)) {
      reason += "; the unfinished record could not be removed: " + cut_reason;
    }
  }
  std::string close_reason;
  if (!file.close(&close_reason) && saved) {
    saved = false;
    reason = close_reason;
  }
  release_interruptions();
  if (!saved) *err = cannot_save(path, reason);
  return saved;
}
